/*
 * Runs the registered benchmarks, then prints one line per goal. Goals are added through
 * AddMediaGoal, which benchmark files call while their static objects are initialised; counts come
 * in through ReportCount while benchmarks run. RecordingReporter stores times by benchmark name,
 * and main looks up each goal's names in that map, so a goal's strings must match the reported
 * names exactly. Missed goals change only the printed text: the exit code stays 0.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "media_bench.h"

namespace velmora::bench {

namespace {

// Built on the first call, so a goal added from another file's static initialiser finds the vector
// ready whatever the initialisation order.
std::vector<MediaGoal>& Goals() {
    static std::vector<MediaGoal> goals;
    return goals;
}

struct Count {
    std::string name;
    double count;
    double target;
};

std::vector<Count>& Counts() {
    static std::vector<Count> counts;
    return counts;
}

// Keeps every benchmark's real time per iteration (ms), and its processor time under
// NAME#cpu, while the console shows them as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Repeated benchmarks are kept as NAME_median (and their other aggregates).
            if (!run.error_occurred && run.iterations > 0) {
                // Every media benchmark reports in milliseconds.
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                times[run.benchmark_name() + "#cpu"] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

// The constant result lets a namespace-scope variable be initialised by this call, which registers
// the goal before main starts.
bool AddMediaGoal(MediaGoal goal) {
    Goals().push_back(std::move(goal));
    return true;
}

// Keeps one entry per name with the largest count: reports of 0, 3 and 1 print as 3. The target of
// the first report stays.
void ReportCount(const std::string& name, double count, double target) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (auto& c : Counts()) {
        if (c.name == name) {
            c.count = std::max(c.count, count);
            return;
        }
    }
    Counts().push_back({name, count, target});
}

}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const MediaGoal& goal : Goals()) {
        const auto top = reporter.times.find(goal.numerator);
        double bottom = goal.fixedMs;
        if (!goal.denominator.empty()) {
            const auto found = reporter.times.find(goal.denominator);
            // An unmeasured denominator becomes 0, which leads to the "not measured" line below
            // and keeps the division from running.
            bottom = found == reporter.times.end() ? 0 : found->second;
        }
        const char* op = goal.atMost ? "<=" : ">=";
        if (top == reporter.times.end() || bottom <= 0) {
            std::printf("goal %s: not measured (target %s %.2f) missed\n", goal.name.c_str(), op,
                        goal.target);
            continue;
        }
        const double ratio = top->second / bottom;
        const bool met = goal.atMost ? ratio <= goal.target : ratio >= goal.target;
        std::printf("goal %s: %.3g (target %s %.3g) %s\n", goal.name.c_str(), ratio, op,
                    goal.target, met ? "met" : "missed");
    }
    for (const Count& c : Counts()) {
        std::printf("goal %s: %.0f (target <= %.0f) %s\n", c.name.c_str(), c.count, c.target,
                    c.count <= c.target ? "met" : "missed");
    }
    return 0;
}
