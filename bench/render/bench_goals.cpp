#include "bench_goals.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

namespace velmora::bench {

namespace {

std::vector<Goal>& Goals() {
    static std::vector<Goal> goals;
    return goals;
}

// Keeps the processor time per iteration of every benchmark (the machine may be shared, so
// wall time also counts other programs) while the console shows them as usual.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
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
    benchmark::Initialize(&argc, argv);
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
