#pragma once

#include <string>

namespace velmora::bench {

// A goal: the ratio of two benchmarks' times (numerator / denominator, both in milliseconds),
// or of one benchmark's time to a fixed number of milliseconds when `denominator` is empty. A
// name ending in "#cpu" stands for that benchmark's processor time.
struct MediaGoal {
    std::string name;
    std::string numerator;
    std::string denominator;
    double fixedMs = 0;
    bool atMost = true;
    double target = 0;
};

bool AddMediaGoal(MediaGoal goal);
// A count checked by a benchmark itself (wrong frames), printed as a goal of at most `target`.
void ReportCount(const std::string& name, double count, double target);

}  // namespace velmora::bench
