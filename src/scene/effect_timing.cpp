#include "scene/effect_timing.h"

#include <cstdlib>

#include "scene/truncate.h"

namespace velmora::scene {

EffectState EvaluateEffect(const KeyTable& keys, int32_t current, int32_t frame,
                           double msPerFrame) {
    // Values found on later lines carry over to earlier Effect1 lines until both are non-zero.
    Effect1Values found;
    int32_t k = keys.LastEffectLineUpTo(current);
    for (; k >= 0; k = keys.LastEffectLineUpTo(k - 1)) {
        keys.ReadEffect1(k, found);
        if (found.type != 0 && found.time != 0)
            break;
    }
    EffectState state;
    if (found.time == 0) {
        state.type = found.type;
        return state;
    }
    const int64_t start = k >= 0 ? keys.Frame(k) : frame;
    const int64_t duration = std::llabs(int64_t{found.time});
    const int64_t remaining = duration - Trunc32(static_cast<double>(frame - start) * msPerFrame);
    const bool ownKey = k == current;
    if (remaining <= 0) {
        if (ownKey) {
            state.visibility =
                found.time > 0 ? EffectState::Visibility::Show : EffectState::Visibility::Hide;
        }
        return state;
    }
    const int32_t p =
        Trunc32(static_cast<double>(remaining) * (1000.0 / static_cast<double>(duration)));
    state.progress = found.time > 0 ? p : 1000 - p;
    if (ownKey)
        state.visibility = EffectState::Visibility::Show;
    state.type = found.type;
    state.startTime = frame == start ? found.time : 0;
    return state;
}

}  // namespace velmora::scene
