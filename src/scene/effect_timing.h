#pragma once

#include <cstdint>

#include "scene/key_script.h"

namespace velmora::scene {

// The transition in force at a frame, from the Effect1 commands of the key lines at and before
// the current one.
struct EffectState {
    enum class Visibility { Unchanged, Show, Hide };

    int32_t type = 0;       // EType; 0 = none
    int32_t progress = 0;   // 0 draws normally ... 1000 draws nothing
    int32_t startTime = 0;  // ETime on the effect's first frame, else 0
    // Only the effect's own key, while it is the current key, changes visibility.
    Visibility visibility = Visibility::Unchanged;
};

// `current` is the current key index (>= 1), `frame` the evaluated frame.
EffectState EvaluateEffect(const KeyTable& keys, int32_t current, int32_t frame, double msPerFrame);

}  // namespace velmora::scene
