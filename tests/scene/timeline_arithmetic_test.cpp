// The timeline's interpolations in the order and the types the rules give them, over durations
// and distances that do not divide evenly (where another order lands on another pixel).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "scene/effect_timing.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

using package::KeyCommands;
using testing::Key;
using testing::SceneFixture;
using testing::SolidBmp;
using testing::VisualScript;

// LitSpan counts pixels that are not black, so a solid red picture shows its full extent.
constexpr uint32_t kRed = 0xFF0000;

package::ObjectRecord Picture(package::Bytes bmp, std::string settings = "GraphicMoveType0,") {
    // GraphicMoveType0 is the setting the straight path is tested with below; the mover tests pass
    // GraphicMoveType2 instead.
    return {.id = 0, .name = "p", .data = std::move(bmp), .kind = "bmp", .otherData = settings};
}

KeyCommands Shown(int32_t frame, double x = 0, double y = 0) {
    KeyCommands k = Key(frame);
    k.show = true;
    k.move = {x, y};
    return k;
}

// A number as the key line holds it ("%.3f") and reads it back.
double AsWritten(double value) {
    // Expected values have to start from what the parser reads, not from the literal: 0.12345
    // would come back as 0.123. The magnifications and path coordinates used here have at most one
    // decimal and return as the same double.
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::strtod(text, nullptr);
}

// The columns of row y that are not black.
std::pair<int, int> LitSpan(const SceneFixture& scene, int y) {
    // A black row gives {-1, 0}. The count takes in lit columns on both sides of a gap, so the
    // pair describes a span only when the row has no holes.
    int first = -1, count = 0;
    for (int x = 0; x < scene.context.contentWidth; ++x) {
        if (scene.At(x, y) != 0) {
            if (first < 0)
                first = x;
            ++count;
        }
    }
    return {first, count};
}

TEST(TimelineArithmetic, MagnificationMultipliesBeforeItDivides) {
    struct Case {
        int32_t f0, f1;
        double from, to;
    };
    // None of the spans (9, 7, 13 and 7 frames) divides 1 exactly in binary, so the order of the
    // operations can show in the last bits. The last case runs through zero into negative
    // magnification.
    const Case cases[] = {
        {1, 10, 0.1, 1.0}, {3, 10, 0.3, 1.7}, {1, 14, 2.9, 0.7}, {5, 12, 1.0, -1.0}};
    for (const Case& c : cases) {
        SceneFixture scene(640, 480);
        CSceneObject* object = scene.AddObject(Picture(SolidBmp(320, 20, kRed)));
        KeyCommands first = Shown(c.f0), last = Shown(c.f1);
        first.mftion = {c.from, c.from};
        last.mftion = {c.to, c.to};
        CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), first, last, Shown(40)}));
        const double m = AsWritten(c.from), t = AsWritten(c.to);
        // The frame of the last key is left out: from there on that key is the current one and its
        // own interval begins.
        for (int32_t a = c.f0; a < c.f1; ++a) {
            track->EvaluateFrame(a, true);
            // Evaluated left to right: the product is formed first, then divided. The comparisons
            // below are exact, so a result that differs in one bit fails.
            const double expected = m + (a - c.f0) * (t - m) / (c.f1 - c.f0);
            EXPECT_EQ(track->MagX(), expected) << c.from << " frame " << a;
            EXPECT_EQ(track->MagY(), expected) << c.from << " frame " << a;
        }
    }

    // 320 pixels from 0.1 to 1.0 over frames 1 to 10: at frame 8 the picture is 255 pixels wide
    // from x = 193; dividing first would give 256 from 192.
    const double divideFirst = 0.1 + (7.0 / 9.0) * (1.0 - 0.1);
    // Makes sure the example still tells the two orders apart. On paper both give 0.8 and 256
    // pixels; multiplying first lands just below 0.8 and is truncated to 255.
    ASSERT_EQ(std::trunc(320 * divideFirst), 256);
    SceneFixture scene(640, 480);
    CSceneObject* object = scene.AddObject(Picture(SolidBmp(320, 20, kRed)));
    KeyCommands first = Shown(1), last = Shown(10);
    first.mftion = {0.1, 0.1};
    last.mftion = {1.0, 1.0};
    scene.AddTrack(object, VisualScript({Key(0), first, last, Shown(40)}));
    scene.Frame(8);
    // Row 240 is the middle of the canvas and so crosses the centred picture. The left edge is 320
    // - 255 / 2 = 320 - 127 = 193; a width of 256 would start at 320 - 128 = 192.
    EXPECT_EQ(LitSpan(scene, 240), std::make_pair(193, 255));
}

TEST(TimelineArithmetic, OpacityIsInterpolatedAsTheFloatItIsKeptIn) {
    struct Case {
        int32_t f0, f1;
        double from, to;
    };
    const Case cases[] = {
        {7, 20, 0.3, 0.9}, {1, 4, 1.0, 0.0}, {2, 9, 0.15, 0.85}, {0, 0, 0.5, 0.5}};
    for (const Case& c : cases) {
        if (c.f1 <= c.f0)
            continue;
        SceneFixture scene;
        CSceneObject* object = scene.AddObject(Picture(SolidBmp(10, 10, kRed)));
        KeyCommands first = Shown(c.f0), last = Shown(c.f1);
        first.opacity = c.from;
        last.opacity = c.to;
        CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), first, last, Shown(40)}));
        // "%f" keeps six decimals of each value.
        char text[64];
        std::snprintf(text, sizeof text, "%f", c.from);
        // The text is read as a double and only then narrowed, so 0.3 becomes the float nearest to
        // it before any arithmetic.
        const float o = static_cast<float>(std::strtod(text, nullptr));
        std::snprintf(text, sizeof text, "%f", c.to);
        const float t = static_cast<float>(std::strtod(text, nullptr));
        for (int32_t a = std::max(c.f0, 1); a < c.f1; ++a) {
            track->EvaluateFrame(a, true);
            // Every operand is a float, so each step is rounded to single precision. Computing in
            // double and narrowing the result at the end could differ in the last bit, which the
            // exact comparison would report.
            const float expected =
                o + static_cast<float>(a - c.f0) * (t - o) / static_cast<float>(c.f1 - c.f0);
            EXPECT_EQ(track->Opacity(), expected) << c.from << " frame " << a;
        }
    }
}

TEST(TimelineArithmetic, ViewRectangleStepsAreTruncatedPerComponent) {
    struct Case {
        int32_t f0, f1;
        // Left, top, width and height, as the limits applied below show; the last two are sizes,
        // not the right and bottom edges.
        std::array<int32_t, 4> from, to;
    };
    const Case cases[] = {
        {4, 11, {3, 5, 50, 40}, {17, 1, 90, 70}},
        {2, 15, {40, 30, 20, 10}, {0, 0, 100, 80}},
        {1, 8, {90, 70, 10, 10}, {-20, -9, 33, 61}},
    };
    for (const Case& c : cases) {
        SceneFixture scene;
        CSceneObject* object = scene.AddObject(Picture(SolidBmp(100, 80, kRed)));
        KeyCommands first = Shown(c.f0), last = Shown(c.f1);
        first.viewRect = c.from;
        last.viewRect = c.to;
        CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), first, last, Shown(40)}));
        for (int32_t a = c.f0; a < c.f1; ++a) {
            track->EvaluateFrame(a, true);
            int32_t r[4];
            for (int k = 0; k < 4; ++k) {
                // Integer division drops the fraction towards zero, also for falling values. In
                // the first case the top goes from 5 to 1 over 7 frames: at frame 5 it is 5 + (-4
                // / 7) = 5, at frame 6 it is 5 + (-8 / 7) = 4. Rounding down would already give 4
                // at frame 5.
                r[k] = c.from[k] + (a - c.f0) * (c.to[k] - c.from[k]) / (c.f1 - c.f0);
            }
            // The start is held inside the 100 x 80 picture after interpolation, not before. In
            // the third case the left at frame 7 is 90 - 660 / 7 = 90 - 94 = -4 and becomes 0,
            // while the width of 29 is not shortened by the 4 columns lost.
            r[0] = std::min(std::max(r[0], 0), 100);
            r[1] = std::min(std::max(r[1], 0), 80);
            // The size is measured from the start as already limited, so this must follow the two
            // lines above.
            if (r[0] + r[2] > 100)
                r[2] = 100 - r[0];
            if (r[1] + r[3] > 80)
                r[3] = 80 - r[1];
            EXPECT_EQ(track->ViewRect(), (render::Rect{r[0], r[1], r[2], r[3]})) << "frame " << a;
        }
    }
}

TEST(TimelineArithmetic, LinearPathMultipliesBeforeItDivides) {
    struct Case {
        int32_t f0, f1;
        double x0, y0, x1, y1;
    };
    const Case cases[] = {{3, 10, 10, -7, 101, 33}, {1, 14, -0.3, 0.7, 2.9, -13.1}};
    for (const Case& c : cases) {
        // SetKeys gets a pointer, so the table is declared before the path and outlives it.
        KeyTable keys;
        keys.Parse(VisualScript({Key(0), Shown(c.f0, c.x0, c.y0), Shown(c.f1, c.x1, c.y1)}));
        CMotionPath path;
        path.Configure("GraphicMoveType0,");
        path.SetKeys(&keys);
        const double x0 = AsWritten(c.x0), y0 = AsWritten(c.y0);
        const double x1 = AsWritten(c.x1), y1 = AsWritten(c.y1);
        for (int32_t a = c.f0; a < c.f1; ++a) {
            MoverFrame f;
            f.frame = a;
            path.Evaluate(f);
            // The position keeps its fraction; nothing is truncated here. In the first case frame
            // 4 gives x = 10 + 91 / 7 = 23 and y = -7 + 40 / 7, about -1.29.
            EXPECT_EQ(path.posX, x0 + (a - c.f0) * (x1 - x0) / (c.f1 - c.f0)) << a;
            EXPECT_EQ(path.posY, y0 + (a - c.f0) * (y1 - y0) / (c.f1 - c.f0)) << a;
        }
    }
}

TEST(TimelineArithmetic, EffectProgressOverUnevenTimes) {
    struct Case {
        int32_t time;
        double msPerFrame;
    };
    // The sign of the time gives the direction and its absolute value the duration in
    // milliseconds.
    const Case cases[] = {{700, 30}, {-700, 30}, {999, 47}, {-1300, 66.6}};
    for (const Case& c : cases) {
        KeyCommands shown = Shown(10);
        shown.effect = {1, c.time};
        KeyTable keys;
        keys.Parse(VisualScript({Key(0), shown, Shown(200)}));
        const int32_t duration = std::abs(c.time);
        // Frames run well past the end of each effect, so both the running and the finished state
        // are covered.
        for (int32_t a = 10; a < 60; ++a) {
            const EffectState state = EvaluateEffect(keys, 1, a, c.msPerFrame);
            // Elapsed time is cut to whole milliseconds before it is subtracted: one frame of 66.6
            // ms counts as 66, leaving 1234 of 1300.
            const int32_t remaining =
                duration - static_cast<int32_t>(std::trunc((a - 10) * c.msPerFrame));
            // Once the time is used up, both directions report progress 0 and type 0. With 700 ms
            // at 30 ms a frame this starts at frame 34, where 24 * 30 = 720.
            if (remaining <= 0) {
                EXPECT_EQ(state.progress, 0) << c.time << " frame " << a;
                EXPECT_EQ(state.type, 0) << c.time << " frame " << a;
                continue;
            }
            // Unlike the magnification, the factor 1000.0 / duration is formed first. At frame 20
            // of the 700 ms effect 400 ms remain, so p is trunc(571.4) = 571; a time of -700 gives
            // 1000 - 571 = 429 instead. A positive time thus counts down from 1000 and a negative
            // one up from 0.
            const int32_t p = static_cast<int32_t>(std::trunc(remaining * (1000.0 / duration)));
            EXPECT_EQ(state.progress, c.time > 0 ? p : 1000 - p) << c.time << " frame " << a;
            EXPECT_EQ(state.type, 1);
        }
    }
}

TEST(TimelineArithmetic, KeyLookupMatchesTheWalkEvenWhenFramesDoNotAscend) {
    const std::vector<std::vector<int32_t>> scripts = {
        {0, 10, 20, 30}, {0, 5, 5, 5, 9}, {0, 30, 10, 20, 40}, {7, 3, 1}, {0}, {-5, 0, 5},
    };
    for (const auto& frames : scripts) {
        std::string text;
        for (int32_t f : frames)
            text += "key(" + std::to_string(f) + ",show)\r\n";
        KeyTable keys;
        keys.Parse(text);
        // Duplicate and descending frames are kept as lines of their own; the lookup below relies
        // on table and list having the same indices.
        ASSERT_EQ(keys.keyCount, static_cast<int32_t>(frames.size()));
        for (int32_t a = -10; a <= 50; ++a) {
            // The current line is the one before the first whose frame exceeds a.
            int32_t passed = 0;
            // The walk stops at the first later frame, even if earlier ones follow it. For {0, 30,
            // 10, 20, 40} at frame 25 it stops at 30 and yields index 0, though 10 and 20 have
            // passed; a plain binary search could answer otherwise. For {0, 5, 5, 5, 9} at frame 5
            // the last of the equal lines wins, index 3.
            while (passed < keys.keyCount && frames[static_cast<size_t>(passed)] <= a)
                ++passed;
            // Before the first key the answer is also 0, so a caller cannot tell from the index
            // alone whether that key has been reached.
            EXPECT_EQ(keys.FindKeyIndex(a), passed == 0 ? 0 : passed - 1) << text << a;
        }
    }
}

// A type-1 mover placed by hand, brought through one update of `steps` frames.
struct BounceCase {
    // Position of the object's centre relative to the middle of the canvas, and the distance moved
    // per frame.
    double x, y, vx, vy;
    int steps;
};

TEST(RandomMoverSteps, OneEdgeFlagDecidesWhetherAnUpdateReflects) {
    // Canvas 200 x 100 (half 100, 50), object 20 x 10 (extents 10 and 5).
    const BounceCase cases[] = {
        // Outside on the left: steered back, and the bottom edge reached in the same update is
        // not reflected either (one flag for both axes).
        {-115, 40, 2, 3, 4},
        // Inside: the bottom edge is reflected as the rule says.
        {0, 40, 2, 3, 4},
        // Outside below: the sides are not reflected either.
        {95, 60, 2, -1, 5},
    };
    for (const BounceCase& c : cases) {
        CRandomMover mover;
        mover.moverType = 1;
        mover.moverActive = 1;
        mover.canvasW = 200;
        mover.canvasH = 100;
        mover.startFrame = 0;
        // Update makes one step for each frame since this one, so a target of 10 + steps gives
        // exactly c.steps of them.
        mover.lastStepFrame = 10;
        mover.vx = c.vx;
        mover.vy = c.vy;
        MoverFrame f;
        f.frame = 10 + c.steps;
        f.objectWidth = 20;
        f.objectHeight = 10;
        double x = c.x, y = c.y;
        // Both coordinates go in by reference and come back moved; the speeds change inside the
        // mover.
        mover.Update(f, x, y);

        // The rule, step by step.
        const int L = -10, R = 10, T = -5, B = 5, hw = 100, hh = 50;
        double ex = c.x, ey = c.y, vx = c.vx, vy = c.vy;
        auto tr = [](double v) { return static_cast<int>(std::trunc(v)); };
        // Decided once, from the position before the first step, and not looked at again during
        // the update.
        bool flag = true;
        // First case: -115 - 10 = -125 lies left of -100, so the speed is turned to point right
        // and the flag is cleared.
        if (tr(ex) + L < -hw)
            vx = std::fabs(vx), flag = false;
        if (hw < tr(ex) + R)
            vx = -std::fabs(vx), flag = false;
        if (tr(ey) + T < -hh)
            vy = std::fabs(vy), flag = false;
        if (hh < tr(ey) + B)
            vy = -std::fabs(vy), flag = false;
        for (int s = 0; s < c.steps; ++s) {
            ex += vx;
            ey += vy;
            // With the flag cleared the object only travels: in the first case y runs from 40 to
            // 52, past the limit of 45, and vy stays 3.
            if (!flag)
                continue;
            // The centre is mirrored at the point where the edge touches: -92 becomes 92 - 2 * 90
            // = -88. The truncated position is used, so a reflection also drops the fraction.
            if (tr(ex) + L < -hw)
                ex = -tr(ex) - 2 * (hw + L), vx = std::fabs(vx);
            if (hw < tr(ex) + R)
                ex = 2 * (hw - R) - tr(ex), vx = -std::fabs(vx);
            if (tr(ey) + T < -hh)
                ey = -tr(ey) - 2 * (hh + T), vy = std::fabs(vy);
            // Second case: y goes 43, then 46, whose lower edge 51 is past 50, so it becomes 90 -
            // 46 = 44 with vy = -3; two more steps give 41 and 38.
            if (hh < tr(ey) + B)
                ey = 2 * (hh - B) - tr(ey), vy = -std::fabs(vy);
        }
        EXPECT_EQ(x, ex) << c.x << "," << c.y;
        EXPECT_EQ(y, ey) << c.x << "," << c.y;
        EXPECT_EQ(mover.vx, vx) << c.x << "," << c.y;
        EXPECT_EQ(mover.vy, vy) << c.x << "," << c.y;
    }
}

TEST(RandomMoverSteps, AReinitialisationWaitsForTheNextUpdate) {
    // A faller (type 4) that leaves the bottom after its first step still takes the other steps
    // of this update; the new run starts at the next one.
    const int stepsCases[] = {1, 5, 9};
    for (int steps : stepsCases) {
        CRandomMover mover;
        mover.moverType = 4;
        mover.moverActive = 1;
        mover.canvasW = 200;
        mover.canvasH = 100;
        mover.startFrame = 0;
        mover.lastStepFrame = 20;
        // 7.25 is exact in binary, so the repeated addition below has no rounding and can be
        // compared exactly.
        mover.vy = 7.25;
        double x = 3, y = 60;  // 50 < trunc(67.25) - 5 - 10 after one step
        MoverFrame f;
        f.frame = 20 + steps;
        f.objectWidth = 20;
        f.objectHeight = 10;
        mover.Update(f, x, y);
        double expected = 60;
        for (int s = 0; s < steps; ++s)
            expected += 7.25;
        EXPECT_EQ(y, expected) << steps;
        EXPECT_EQ(x, 3);
        // A startFrame of -1 marks the run as ended. The step counter checked below has still
        // advanced to the current frame, so the steps already taken are not repeated.
        EXPECT_EQ(mover.startFrame, -1) << steps;
        EXPECT_EQ(mover.lastStepFrame, 20 + steps);
    }
}

TEST(RandomMoverSteps, WanderLegsDivideAsWholeNumbers) {
    struct Case {
        int32_t startFrame, endFrame, startX, targetX, startY, targetY;
    };
    const Case cases[] = {{0, 7, 5, -6, 0, 10}, {3, 16, -40, 29, 17, -23}, {10, 13, 0, 1, 0, -1}};
    for (const Case& c : cases) {
        // The end frame is included: there gone equals span, and the division gives the target
        // exactly.
        for (int32_t a = c.startFrame; a <= c.endFrame; ++a) {
            // A new mover for each frame, so each position follows from the leg alone and not from
            // the frames before.
            CRandomMover mover;
            mover.moverType = 0;
            mover.moverActive = 1;
            mover.canvasW = 200;
            mover.canvasH = 100;
            mover.startFrame = c.startFrame;
            mover.endFrame = c.endFrame;
            mover.startX = c.startX;
            mover.targetX = c.targetX;
            mover.startY = c.startY;
            mover.targetY = c.targetY;
            MoverFrame f;
            f.frame = a;
            double x = 0, y = 0;
            mover.Update(f, x, y);
            const int32_t span = c.endFrame - c.startFrame, gone = a - c.startFrame;
            // Whole-number division truncates towards zero: in the first case frame 1 gives 5 +
            // (-11 / 7) = 4, not 3. In the third case the mover stays at 0 for two frames after
            // the start and takes its single step at the end, as 1 / 3 and 2 / 3 are both 0.
            EXPECT_EQ(x, c.startX + gone * (c.targetX - c.startX) / span) << a;
            EXPECT_EQ(y, c.startY + gone * (c.targetY - c.startY) / span) << a;
        }
    }
}

TEST(RandomMoverSteps, NoMoversDrawNothing) {
    for (const char* items : {"RMNITEMS0", "RMNITEMS-3"}) {
        SceneFixture scene(100, 100);
        const std::string settings = std::string("GraphicMoveType2,RMType4,RML10,RMB20,") + items;
        CSceneObject* object = scene.AddObject(Picture(SolidBmp(100, 100, kRed), settings));
        CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), Shown(1), Shown(50)}));
        // A negative number of items is held to 0, so it behaves like RMNITEMS0.
        EXPECT_EQ(track->Motion()->moverCount, 0) << items;
        scene.Frame(5);
        // The picture is as large as the canvas, to make a wrongly drawn one likely to cross this
        // row.
        EXPECT_EQ(LitSpan(scene, 50).second, 0) << items;
    }
}

TEST(RandomMoverSteps, AbsurdPositionsAndFrameTimesStayDefined) {
    // Run under the sanitizers: a move to an infinite or huge coordinate, or a frame time that
    // takes the speed draw past every integer, must neither overflow nor draw.
    // 1e999 reads as an infinity.
    for (const char* at : {"1e999,0", "-1e999,0", "0,1e999", "1e300,-1e300", "3e9,0"}) {
        SceneFixture scene(100, 100);
        CSceneObject* object = scene.AddObject(Picture(SolidBmp(10, 10, kRed)));
        // The key line is written out as text so that 1e999 reaches the parser unchanged. The
        // second key gives the move a finite target, so the interpolation also runs with an
        // infinite distance.
        scene.AddTrack(object, std::string("key(0)\r\nkey(1,show,move(") + at + "))\r\n" +
                                   "key(9,show,move(0,0))\r\n");
        // At the first key's own frame the linear formula multiplies 0 by that distance, and 0
        // times infinity is NaN, so this frame covers NaN as well as infinity.
        scene.Frame(1);
        EXPECT_EQ(LitSpan(scene, 50).second, 0) << at;
    }
    for (double msPerFrame : {1e-300, 1e300, 1e-5}) {
        for (int type = 0; type <= 7; ++type) {
            SceneFixture scene(100, 100, msPerFrame);
            const std::string settings = "GraphicMoveType2,RMType" + std::to_string(type) +
                                         ",RML100,RMB2000000000,RMTL0,RMTB100000,RMNITEMS3";
            CSceneObject* object = scene.AddObject(Picture(SolidBmp(10, 10, kRed), settings));
            CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), Shown(1), Shown(90)}));
            // Several frames in a row, so that movers are stepped on from earlier positions as
            // well as started.
            for (int frame = 1; frame < 6; ++frame)
                scene.Frame(frame);
            // Only NaN is ruled out; a position may be far outside the canvas.
            for (double position : track->Motion()->moverPositions)
                EXPECT_FALSE(std::isnan(position)) << msPerFrame << " type " << type;
        }
    }
}

}  // namespace
}  // namespace velmora::scene
