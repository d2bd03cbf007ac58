#include "bench_goals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velmora::bench {

namespace {

std::vector<Goal>& Goals() {
    static std::vector<Goal> goals;
    return goals;
}

// Keeps the processor time per iteration of every benchmark (the machine may be shared, so
// wall time also counts other programs), the median of its repetitions when it has several,
// while the console shows them as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            if (run.run_type == Run::RT_Iteration) {
                times.emplace(run.run_name.str(), run.GetAdjustedCPUTime());
            } else if (run.aggregate_name == "median") {
                times[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

bool AddGoal(Goal goal) {
    Goals().push_back(std::move(goal));
    return true;
}

}  // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    // Three repetitions by default: a goal compares medians, which a busy machine disturbs less.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) {
        repetitionsGiven |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    }
    if (!repetitionsGiven) {
        args.push_back(repetitions.data());
        args.push_back(aggregates.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    for (const Goal& goal : Goals()) {
        const auto top = reporter.times.find(goal.numerator);
        const auto bottom = reporter.times.find(goal.denominator);
        if (top == reporter.times.end() || bottom == reporter.times.end() || bottom->second <= 0) {
            std::printf("goal %s: not measured (target %s %.2f) missed\n", goal.name.c_str(),
                        goal.op == GoalOp::kAtLeast ? ">=" : "<=", goal.target);
            continue;
        }
        const double ratio = top->second / bottom->second;
        const bool met = goal.op == GoalOp::kAtLeast ? ratio >= goal.target : ratio <= goal.target;
        std::printf("goal %s: %.2f (target %s %.2f) %s\n", goal.name.c_str(), ratio,
                    goal.op == GoalOp::kAtLeast ? ">=" : "<=", goal.target, met ? "met" : "missed");
    }
    return 0;
}
