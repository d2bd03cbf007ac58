#pragma once

#include <cstdint>

#include "base/random.h"

namespace velmora::scene {

// What a mover needs to know about the frame it is brought to.
struct MoverFrame {
    int32_t frame = 0;
    double msPerFrame = 100.0;
    // The object's drawn size at this frame: trunc(content size x magnification).
    int32_t objectWidth = 0;
    int32_t objectHeight = 0;
    base::CRandom* random = nullptr;  // none: the unseeded sequence, from its start each time
    // Steps one update may take at most: a seek across a huge frame range must not hang. The
    // motion path shares a budget among its movers.
    int64_t maxSteps = 1'000'000;
};

// One randomly moving copy of an object. Its position lives with the motion path (x, y), which
// hands it in on every call; positions are canvas pixels from the canvas centre.
class CRandomMover {
  public:
    // Redraws of a velocity or a start height that could otherwise go on for ever.
    static constexpr int kMaxRedraws = 1000;
    static constexpr double kMinVelocity = 0.01;

    int32_t moverType = 0;
    int32_t speedMin = 0;
    int32_t speedMax = 0;
    int32_t legTimeMin = -1;
    int32_t legTimeMax = -1;
    double vx = 0;
    double vy = 0;
    int32_t startFrame = -1;
    int32_t endFrame = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t targetX = 0;
    int32_t targetY = 0;
    int32_t moverActive = 0;
    int32_t canvasW = 0;
    int32_t canvasH = 0;
    int32_t lastStepFrame = 0;

    // New random place on a canvas of the given size; the next update starts a new run.
    void Restart(int32_t width, int32_t height, base::CRandom& random, double& x, double& y);
    // Brings the mover to `f.frame`.
    void Update(const MoverFrame& f, double& x, double& y);

  private:
    struct Extents {
        int32_t left, right, top, bottom;
    };
    Extents ExtentsOf(const MoverFrame& f) const;
    void Initialise(const MoverFrame& f, const Extents& e, base::CRandom& random, double& x,
                    double& y);
    void Wander(const MoverFrame& f, base::CRandom& random, double& x, double& y);
    void Bounce(const Extents& e, bool edgeFlag, bool withY, double& x, double& y);
    void Fall(const MoverFrame& f, const Extents& e, bool edgeFlag, double& x, double& y);
    bool LeftTheCanvas(const Extents& e, double x, double y) const;
    double DrawSpeed(double fps, double factor, base::CRandom& random) const;
};

// rand() mod n with the C remainder; a remainder by 0 (an empty range) is 0.
int RandomMod(base::CRandom& random, int64_t n);

}  // namespace velmora::scene
