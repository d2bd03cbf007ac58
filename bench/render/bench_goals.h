#pragma once

#include <string>

namespace velmora::bench {

// A goal compares two benchmarks of the same run by their processor time per iteration:
// ratio = time(numerator) / time(denominator), checked against the target.
enum class GoalOp { kAtLeast, kAtMost };
struct Goal {
    std::string name;
    std::string numerator;
    std::string denominator;
    GoalOp op;
    double target;
};

// Registers a goal; the program prints one line per goal after the benchmarks.
bool AddGoal(Goal goal);

}  // namespace velmora::bench
