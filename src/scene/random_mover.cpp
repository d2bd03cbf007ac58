/*
 * Moves a random copy about a canvas, in pixels from its centre with y growing downward and
 * velocities in pixels per frame. Restart places the mover and sets startFrame to -1, which makes
 * the next active Update draw a new run. Type 0 then follows timed legs in Wander; types 1 to 7
 * take their speeds from Initialise and advance step by step from lastStepFrame. Types 1 to 3 are
 * turned back at the edges by Bounce and Fall, while 4 to 7 cross the canvas and begin anew once
 * LeftTheCanvas reports them gone. The order of the random draws shapes the paths.
 */
#include "scene/random_mover.h"

#include <algorithm>
#include <cmath>

#include "scene/truncate.h"

namespace velmora::scene {
namespace {

int32_t Trunc(double value) {
    return Trunc32(value);
}

// trunc(value) widened, so that edge tests and reflections of a mover flung to the end of the
// integers add its extents without overflowing.
int64_t Edge(double value) {
    return Trunc32(value);
}

// |trunc(value)| for a leg length that may come from a division by a speed of 0.
int32_t TruncMagnitude(double value) {
    return Trunc32(std::fabs(value));
}

// A duration of 0 or less counts as 1 ms; 40 ms give 25.
double FramesPerSecond(double msPerFrame) {
    return msPerFrame > 0 ? 1000.0 / msPerFrame : 1000.0;
}

bool Odd(base::CRandom& random) {
    return (random.Next() & 1) != 0;
}

}  // namespace

int RandomMod(base::CRandom& random, int64_t n) {
    // A number is drawn even for n = 0, so the sequence moves on by one either way.
    int64_t value = random.Next();
    if (n == 0)
        return 0;
    return static_cast<int>(value % n);
}

// Half the object's size to each side: a width of 100 gives -50 and 50. In a direction where the
// object is as large as the canvas or larger, the extents stay 0 and the edge tests see only its
// centre.
CRandomMover::Extents CRandomMover::ExtentsOf(const MoverFrame& f) const {
    Extents e{};
    if (f.objectWidth < canvasW) {
        e.left = -f.objectWidth / 2;
        e.right = f.objectWidth / 2;
    }
    if (f.objectHeight < canvasH) {
        e.top = -f.objectHeight / 2;
        e.bottom = f.objectHeight / 2;
    }
    return e;
}

void CRandomMover::Restart(int32_t width, int32_t height, base::CRandom& random, double& x,
                           double& y) {
    canvasW = width;
    canvasH = height;
    x = RandomMod(random, int64_t{width} + 1) - width / 2;
    y = RandomMod(random, int64_t{height} + 1) - height / 2;
    startFrame = -1;
}

double CRandomMover::DrawSpeed(double fps, double factor, base::CRandom& random) const {
    // A frame duration far from any real one (1e-300 ms, 1e300 ms) takes the bounds to 0 or past
    // every integer; beyond a hundred million pixels a frame all speeds look alike.
    auto bounded = [](double value) {
        constexpr double kBound = 1e12;
        // The self-comparison catches NaN, which clamp would pass on to the integer conversion.
        return value == value ? std::clamp(value, -kBound, kBound) : 0.0;
    };
    // Speeds are drawn in ten-thousandths of a pixel. With speeds 50 to 100, 25 fps and factor 1,
    // lo is 20000 and hi 40000, so the result lies between 2 and 4 pixels a frame. The lower bound
    // is at least 0.1 pixel.
    double lo = bounded(std::max(speedMin / fps * factor, 0.1) * 10000);
    double hi = bounded(speedMax / fps * factor * 10000);
    double span = hi + 1 - lo;
    int64_t n = static_cast<int64_t>(span);
    double speed = 0;
    for (int tries = 0; tries < kMaxRedraws; ++tries) {
        speed = (RandomMod(random, n) + lo) * 0.0001;
        if (std::fabs(speed) >= kMinVelocity)
            break;
    }
    return speed;
}

void CRandomMover::Initialise(const MoverFrame& f, const Extents& e, base::CRandom& random,
                              double& x, double& y) {
    const double fps = FramesPerSecond(f.msPerFrame);
    const int32_t W = canvasW, H = canvasH;
    // Start height above the canvas: for H 480 and a bottom extent of 50 it lies from -1300 to
    // -340, while the canvas begins at -240.
    auto fallStartY = [&] {
        return RandomMod(random, 2 * int64_t{H} + 1) - (H / 2 + 2 * (e.bottom + H));
    };
    switch (moverType) {
        case 1: {
            for (int tries = 0;; ++tries) {
                // The speed in pixels a second is shared between the axes: 100 with sx 30 gives 30
                // and 70, or 1.2 and 2.8 pixels a frame at 25 fps. A draw that leaves either axis
                // below kMinVelocity is repeated.
                int64_t speed =
                    int64_t{speedMin} + RandomMod(random, int64_t{speedMax} - speedMin + 1);
                int64_t sx = RandomMod(random, speed + 1);
                vx = static_cast<double>(sx);
                vy = static_cast<double>(speed - sx);
                if (Odd(random))
                    vx = -vx;
                if (Odd(random))
                    vy = -vy;
                vx /= fps;
                vy /= fps;
                if (std::fabs(vx) >= kMinVelocity && std::fabs(vy) >= kMinVelocity)
                    break;
                if (tries + 1 >= kMaxRedraws) {
                    // The speed range cannot give both components the minimum: use it.
                    if (std::fabs(vx) < kMinVelocity)
                        vx = std::signbit(vx) ? -kMinVelocity : kMinVelocity;
                    if (std::fabs(vy) < kMinVelocity)
                        vy = std::signbit(vy) ? -kMinVelocity : kMinVelocity;
                    break;
                }
            }
            lastStepFrame = f.frame;
            break;
        }
        case 2:
        case 3: {
            // The object's lower edge must start at least 30 pixels above the canvas bottom; the
            // height from Restart is kept if it does.
            const int32_t floor = H / 2 - 30;
            for (int tries = 0; y + e.bottom > floor; ++tries) {
                if (tries >= kMaxRedraws) {
                    // No start height keeps the object clear of the floor: start just above it.
                    y = floor - e.bottom;
                    break;
                }
                y = RandomMod(random, int64_t{H} + 1) - H / 2;
            }
            vx = DrawSpeed(fps, 1, random);
            if (Odd(random))
                vx = -vx;
            vy = 0;
            lastStepFrame = f.frame;
            break;
        }
        case 4:
            x = RandomMod(random, int64_t{W} + 1) - W / 2;
            y = fallStartY();
            vy = DrawSpeed(fps, 1, random);
            break;
        case 5:
            // Starts between -640 and 0 for W 640 and drifts right, so the slanting fall leads
            // across the canvas; type 6 is the mirror image.
            x = RandomMod(random, int64_t{W} + 1) - W;
            y = fallStartY();
            vx = DrawSpeed(fps, 0.3, random);
            vy = DrawSpeed(fps, 0.7, random);
            break;
        case 6:
            x = RandomMod(random, int64_t{W} + 1);
            y = fallStartY();
            vx = -DrawSpeed(fps, 0.3, random);
            vy = DrawSpeed(fps, 0.7, random);
            break;
        case 7:
            x = RandomMod(random, int64_t{W} + 1) - W / 2;
            y = RandomMod(random, 2 * int64_t{H} + 1) + H / 2 + e.top;
            vy = -DrawSpeed(fps, 1, random);
            break;
        default:
            break;
    }
    startFrame = f.frame;
}

// Reflection at the sides (x) and, for type 1, at the top and bottom (y); only while the edge
// flag set before stepping survived the checks on every axis.
void CRandomMover::Bounce(const Extents& e, bool edgeFlag, bool withY, double& x, double& y) {
    if (!edgeFlag)
        return;
    const int32_t hw = canvasW / 2, hh = canvasH / 2;
    if (Edge(x) + e.left < -hw) {
        // Mirrors at the limit for the centre: with hw 320 and left -50 that is -270, and -275
        // becomes -265. Setting the sign of vx instead of flipping it keeps a repeated hit from
        // turning the mover outward.
        x = -static_cast<double>(Trunc(x)) - 2.0 * (hw + e.left);
        vx = std::fabs(vx);
    }
    if (hw < Edge(x) + e.right) {
        x = 2.0 * (hw - e.right) - Trunc(x);
        vx = -std::fabs(vx);
    }
    if (withY) {
        if (Edge(y) + e.top < -hh) {
            y = -static_cast<double>(Trunc(y)) - 2.0 * (hh + e.top);
            vy = std::fabs(vy);
        }
        if (hh < Edge(y) + e.bottom) {
            y = 2.0 * (hh - e.bottom) - Trunc(y);
            vy = -std::fabs(vy);
        }
    }
}

void CRandomMover::Fall(const MoverFrame& f, const Extents& e, bool edgeFlag, double& x,
                        double& y) {
    const int32_t hh = canvasH / 2;
    // Gravity adds 30 / fps per step, which is 1.2 pixels a frame at 25 fps.
    vy += 30 / FramesPerSecond(f.msPerFrame);
    x += vx;
    y += vy;
    if (Edge(y) + e.top < -hh) {
        y = -static_cast<double>(Trunc(y)) - 2.0 * (e.top + hh);
        vy = 0;
    }
    if (hh < Edge(y) + e.bottom) {
        // On the floor type 2 keeps its whole speed, while type 3 loses one pixel a frame: 5.4
        // becomes -4.4. When the rebound truncates to 0, type 3 keeps its sideways step and slides
        // on.
        y = hh - e.bottom;
        if (moverType == 2) {
            x -= vx;
            vy = -vy;
        } else if (vy > 0) {
            vy = 1 - vy;
            if (Trunc(vy) != 0)
                x -= vx;
        }
    }
    Bounce(e, edgeFlag, false, x, y);
}

// The whole object must be more than 10 pixels beyond the edge it is heading for: with hh 240 and
// a bottom extent of 50, type 4 is out once y truncates to more than 300.
bool CRandomMover::LeftTheCanvas(const Extents& e, double x, double y) const {
    const int32_t hw = canvasW / 2, hh = canvasH / 2;
    const bool belowBottom = hh < Edge(y) - e.bottom - 10;
    switch (moverType) {
        case 4:
            return belowBottom;
        case 5:
            return hw < Edge(x) - e.right - 10 || belowBottom;
        case 6:
            return Edge(x) + e.right + 10 < -hw || belowBottom;
        case 7:
            return Edge(y) + e.bottom + 10 < -hh;
        default:
            return false;
    }
}

void CRandomMover::Wander(const MoverFrame& f, base::CRandom& random, double& x, double& y) {
    const int32_t a = f.frame;
    // A new leg starts at first use, after the last one has ended, and also when time jumps back
    // before its start.
    if (startFrame == -1 || a > endFrame || a < startFrame) {
        const double fps = FramesPerSecond(f.msPerFrame);
        const int32_t hw = canvasW / 2, hh = canvasH / 2;
        startFrame = a;
        int64_t legTime =
            int64_t{legTimeMin} + RandomMod(random, int64_t{legTimeMax} - legTimeMin + 1);
        int32_t frames = f.msPerFrame > 0 ? Trunc(static_cast<double>(legTime) / f.msPerFrame) : 0;
        endFrame = Trunc(static_cast<double>(a) + frames);
        startX = Trunc(x);
        startY = Trunc(y);
        int64_t speed = int64_t{speedMin} + RandomMod(random, int64_t{speedMax} - speedMin + 1);
        int64_t sx = RandomMod(random, speed + 1);
        vx = static_cast<double>(Odd(random) ? -sx : sx) / fps;
        targetX = Trunc(startX + frames * vx);
        if (std::abs(int64_t{targetX}) > hw) {
            if (std::abs(int64_t{startX}) > hw) {
                if (startX > 0)
                    targetX = Trunc(startX - frames * vx);
            } else {
                // Shortens the leg to end at the edge: with hw 320, start 300 and vx 4, k is 5 and
                // the target 320. frames takes k too, so that the vertical target fits the same
                // time.
                int32_t k =
                    TruncMagnitude(static_cast<double>(hw - std::abs(int64_t{startX})) / vx);
                endFrame = Trunc(static_cast<double>(a) + k);
                targetX = Trunc(startX + k * vx);
                frames = k;
            }
        }
        double vyMagnitude = static_cast<double>(speed - sx) / fps;
        vy = Odd(random) ? -vyMagnitude : vyMagnitude;
        targetY = Trunc(startY + frames * vy);
        if (std::abs(int64_t{targetY}) > hh) {
            if (std::abs(int64_t{startY}) > hh) {
                if (startY > 0)
                    targetY = Trunc(startY - frames * vy);
            } else {
                // Both targets are set anew from the shorter leg, so x and y arrive together.
                int32_t k =
                    TruncMagnitude(static_cast<double>(hh - std::abs(int64_t{startY})) / vy);
                endFrame = Trunc(static_cast<double>(a) + k);
                targetX = Trunc(startX + k * vx);
                targetY = Trunc(startY + k * vy);
            }
        }
    }
    // A leg of no frames leaves the position alone; the division below would have a divisor of
    // zero.
    if (endFrame != startFrame) {
        // The leg is kept in whole pixels and frames: the division truncates as an integer one
        // (in 64 bits, so that a long leg across a wide canvas cannot overflow).
        const int64_t elapsed = int64_t{a} - startFrame, length = int64_t{endFrame} - startFrame;
        x = static_cast<double>(startX + elapsed * (int64_t{targetX} - startX) / length);
        y = static_cast<double>(startY + elapsed * (int64_t{targetY} - startY) / length);
    }
}

void CRandomMover::Update(const MoverFrame& f, double& x, double& y) {
    if (!moverActive) {
        x = y = 0;
        return;
    }
    // A caller without a sequence of its own gets the C library's unseeded one, afresh each time.
    base::CRandom unseeded;
    base::CRandom& random = f.random ? *f.random : unseeded;
    if (moverType == 0) {
        Wander(f, random, x, y);
        return;
    }
    if (moverType < 1 || moverType > 7)
        return;
    const Extents e = ExtentsOf(f);
    const int32_t a = f.frame;
    if (startFrame == -1)
        Initialise(f, e, random, x, y);

    // A mover outside its box (a wrap, a larger object) is steered back instead of reflected:
    // one flag, cleared by the check of either axis, for the whole update.
    bool edgeFlag = true;
    if (moverType <= 3) {
        const int32_t hw = canvasW / 2, hh = canvasH / 2;
        if (Edge(x) + e.left < -hw) {
            vx = std::fabs(vx);
            edgeFlag = false;
        }
        if (hw < Edge(x) + e.right) {
            vx = -std::fabs(vx);
            edgeFlag = false;
        }
        if (moverType == 1) {
            if (Edge(y) + e.top < -hh) {
                vy = std::fabs(vy);
                edgeFlag = false;
            }
            if (hh < Edge(y) + e.bottom) {
                vy = -std::fabs(vy);
                edgeFlag = false;
            }
        }
    }

    // The same frame again or a jump back gives one step: from 100 back to 20, lastStepFrame
    // becomes 19.
    if (lastStepFrame >= a)
        lastStepFrame = a - 1;
    // Frames beyond maxSteps are dropped, since lastStepFrame is set to the current frame
    // afterwards; at least one step is taken.
    int64_t steps = std::min<int64_t>(int64_t{a} - lastStepFrame, std::max<int64_t>(f.maxSteps, 1));
    for (int64_t s = 0; s < steps; ++s) {
        if (moverType == 1) {
            x += vx;
            y += vy;
            Bounce(e, edgeFlag, true, x, y);
        } else if (moverType <= 3) {
            Fall(f, e, edgeFlag, x, y);
        } else {
            x += vx;
            y += vy;
            // The new run begins at the next update; this one still takes its remaining steps.
            if (LeftTheCanvas(e, x, y))
                startFrame = -1;
        }
    }
    lastStepFrame = a;
}

}  // namespace velmora::scene
