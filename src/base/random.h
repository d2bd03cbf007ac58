#pragma once

#include <cstdint>

namespace velmora::base {

// The C library's rand(): values 0..32767 from a linear congruential sequence, the same one the
// authoring platform used, so a seed replays a Work's random movement exactly.
class CRandom {
public:
    static constexpr int kRandMax = 32767;

    explicit CRandom(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

}  // namespace velmora::base
