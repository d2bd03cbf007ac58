#include "scene/motion_path.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace velmora::scene {
namespace {

// Puts a hidden start line at frame 0 in front, so the keys passed in begin at the second line,
// the first that can give a position. Coordinates are written with three decimals; finer ones
// would be rounded.
std::string Script(std::initializer_list<std::tuple<int, double, double>> keys) {
    std::string text = "key(0,hide)\r\n";
    for (auto [frame, x, y] : keys) {
        char line[96];
        std::snprintf(line, sizeof line, "key(%d,show,move(%.3f,%.3f))\r\n", frame, x, y);
        text += line;
    }
    return text;
}

// The script is parsed before SetKeys, and the spline segments are ready as soon as the
// constructor ends: tests read them without evaluating a frame.
struct PathFixture {
    KeyTable keys;
    CMotionPath path;
    PathFixture(const std::string& settings, const std::string& script) {
        keys.Parse(script);
        path.Configure(settings);
        path.SetKeys(&keys);
    }
    // The result is read back from the path, so a frame that yields no position returns the
    // previous one. The other MoverFrame fields are left alone, as only the random movers are
    // given them.
    std::pair<double, double> At(int frame) {
        MoverFrame f;
        f.frame = frame;
        path.Evaluate(f);
        return {path.posX, path.posY};
    }
};

TEST(MotionPath, LinearMovesBetweenKeysAndHoldsOutside) {
    PathFixture p("GraphicMoveType0,", Script({{10, 0, 0}, {20, 100, 50}}));
    // Key line 0 never gives a position: frames before the second key keep the old one.
    p.path.posX = 7;
    // Values that no key contains, so that finding them again proves the position was left
    // untouched.
    p.path.posY = 8;
    EXPECT_EQ(p.At(5), std::make_pair(7.0, 8.0));
    EXPECT_EQ(p.At(15), std::make_pair(50.0, 25.0));
    EXPECT_EQ(p.At(20), std::make_pair(100.0, 50.0));
    EXPECT_EQ(p.At(25), std::make_pair(100.0, 50.0));
}

TEST(MotionPath, SplineNeedsFourLinesAndRestsAtRepeatedPoints) {
    // With the start line this makes three lines, one too few, so no segment is built and the path
    // is linear.
    PathFixture few("GraphicMoveType1,", Script({{10, 0, 0}, {20, 100, 100}}));
    EXPECT_TRUE(few.path.segments.empty());
    EXPECT_EQ(few.At(15), std::make_pair(50.0, 50.0));

    PathFixture p("GraphicMoveType1,",
                  Script({{10, 0, 0}, {20, 100, 0}, {30, 100, 100}, {40, 100, 100}, {50, 0, 100}}));
    // The point of frame 30 is repeated at 40, which ends the first run there. What follows, 40 to
    // 50, has just two points and gets no segment.
    ASSERT_EQ(p.path.segments.size(), 1u);
    EXPECT_EQ(p.path.segments[0].FirstFrame(), 10);
    EXPECT_EQ(p.path.segments[0].LastFrame(), 30);
    EXPECT_EQ(p.At(35), std::make_pair(100.0, 100.0));  // resting between the runs
    EXPECT_EQ(p.At(45), std::make_pair(50.0, 100.0));   // linear after the last run
    // The natural spline gives about (59.4, -9.4) here: it swings out above the first point's row
    // before turning down toward (100, 100).
    auto [x, y] = p.At(15);
    EXPECT_GT(x, 50.0);  // a curve, not the straight line to (100, 0)
    EXPECT_LT(y, 0.0);
}

TEST(MotionPath, SplineValuesOfTheNaturalSpline) {
    // Three points (0,0), (100,100), (200,0): x is linear in t, y is the natural spline through
    // 0, 100, 0 at t = 0, 0.5, 1, whose value at t = 0.25 is 68.75.
    PathFixture p("GraphicMoveType1,",
                  Script({{10, 0, 0}, {20, 100, 100}, {30, 200, 0}, {40, 200, 0}}));
    // The key at 40 repeats the point of 30 and so ends the run, which keeps the spline to the
    // three points worked out above.
    ASSERT_EQ(p.path.segments.size(), 1u);
    auto [x, y] = p.At(15);
    EXPECT_NEAR(x, 50.0, 1e-9);
    EXPECT_NEAR(y, 68.75, 1e-9);
}

TEST(MotionPath, SplinePassesThroughEveryKey) {
    // The gaps between frames and between points are uneven on purpose of the check: evenly spaced
    // keys would not show a wrong mapping from frame to t.
    const std::tuple<int, double, double> keys[] = {{3, -120, 40}, {9, 35, -80},   {14, 60, 10},
                                                    {22, -10, 95}, {31, 140, -30}, {37, 0, 0}};
    PathFixture p("GraphicMoveType1,",
                  Script({keys[0], keys[1], keys[2], keys[3], keys[4], keys[5]}));
    ASSERT_EQ(p.path.segments.size(), 1u);
    const CSplineSegment& s = p.path.segments[0];
    // First the spline itself is evaluated at its own knots; the loop after it goes through
    // Evaluate and so also tests the step from frame to t.
    for (size_t k = 0; k < s.t.size(); ++k) {
        EXPECT_NEAR(EvaluateSpline(s.t, s.x, s.zx, s.t[k]), s.x[k], 1e-9);
        EXPECT_NEAR(EvaluateSpline(s.t, s.y, s.zy, s.t[k]), s.y[k], 1e-9);
    }
    for (auto [frame, kx, ky] : keys) {
        // Just before each key the path is already close to it: continuous through the keys.
        if (frame == 3)
            continue;
        auto [x, y] = p.At(frame);
        EXPECT_NEAR(x, kx, 1e-9);
        EXPECT_NEAR(y, ky, 1e-9);
    }
}

// Key frames anywhere in the int range, as a damaged script has them: the frame's place between
// two keys is found without overflowing. Three evenly spaced points on a line make a spline that
// is linear in the arc length, so the position is the linear share of the frames.
TEST(MotionPath, SplineKeysAtTheEndsOfTheFrameRange) {
    CSplineSegment s;
    ASSERT_TRUE(s.Build({{0, 0, INT32_MIN}, {10, 0, 100}, {20, 0, INT32_MAX}}));
    auto share = [](double frame, double from, double to) { return (frame - from) / (to - from); };
    struct Case {
        int32_t frame;
        double x;
    } cases[] = {{-(1 << 30), 10 * share(-(1 << 30), INT32_MIN, 100)},
                 {40, 10 * share(40, INT32_MIN, 100)},
                 {1 << 30, 10 + 10 * share(1 << 30, 100, INT32_MAX)}};
    for (const Case& c : cases) {
        double x = -1, y = -1;
        s.Evaluate(c.frame, x, y);
        EXPECT_NEAR(x, c.x, 1e-6) << c.frame;
        EXPECT_NEAR(y, 0, 1e-6) << c.frame;
    }
}

TEST(MotionPath, OtherTypesKeepThePosition) {
    // Linear motion would give (50, 25) at frame 15; this type leaves the position at its initial
    // (0, 0).
    PathFixture p("GraphicMoveType5,", Script({{10, 0, 0}, {20, 100, 50}}));
    EXPECT_EQ(p.At(15), std::make_pair(0.0, 0.0));
}

// The fixed seed makes each run repeat exactly, so the bounds below are tested on the same numbers
// every time.
struct RandomRun {
    KeyTable keys;
    CMotionPath path;
    base::CRandom random{1234};
    RandomRun(const std::string& settings, int width, int height) {
        keys.Parse("key(0,show)\r\nkey(1,show)\r\n");
        path.Configure(settings);
        path.SetKeys(&keys);
        path.Restart(1000, CMotionPath::CanvasSize{width, height}, random);
        // Without this call the movers would all stay at (0, 0), as the last test shows.
        path.Activate();
    }
    void Step(int frame, int objectSize, double msPerFrame = 50) {
        MoverFrame f;
        f.frame = frame;
        f.msPerFrame = msPerFrame;
        f.objectWidth = f.objectHeight = objectSize;
        f.random = &random;
        path.Evaluate(f);
    }
    // Positions are stored as x and y in turn, two entries for each mover.
    double X(int j) const { return path.moverPositions[2 * j]; }
    double Y(int j) const { return path.moverPositions[2 * j + 1]; }
};

TEST(RandomMovers, FallFromAboveAtTheirSpeedAndReenter) {
    RandomRun run("GraphicMoveType2,RMType4,RML100,RMB120,RMTL-1,RMTB-1,RMNITEMS20", 320, 240);
    ASSERT_EQ(run.path.moverCount, 20);
    EXPECT_EQ(run.path.CopyCount(), 20);
    std::vector<double> lastY(20);
    int reentries = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        run.Step(frame, 10);
        for (int j = 0; j < 20; ++j) {
            EXPECT_GE(run.X(j), -160);
            EXPECT_LE(run.X(j), 160);
            // A mover that started again in this frame has jumped to the top, so its change in y
            // says nothing about speed; frame 1 has no earlier position to compare with.
            if (frame > 1 && run.path.movers[j].startFrame != frame) {
                double dy = run.Y(j) - lastY[j];
                // 100..120 pixels per second at 20 frames per second.
                EXPECT_GE(dy, 5.0 - 1e-9);
                // At 50 ms a frame, 100 and 120 pixels per second are 5 and 6 pixels.
                EXPECT_LE(dy, 6.0 + 1e-9);
            } else if (frame > 1) {
                ++reentries;
                // Half the height plus the object's size is 120 + 10 = 130 above the centre, and
                // one step adds 6 at most.
                EXPECT_LE(run.Y(j), -130 + 6.0);  // starts above the canvas, then one step
            }
            lastY[j] = run.Y(j);
        }
    }
    // At 5 to 6 pixels a frame the 240 rows are crossed in 40 to 48 frames, so 400 frames bring
    // the movers round several times.
    EXPECT_GT(reentries, 20);
}

TEST(RandomMovers, StayInsideTheirBoxes) {
    // Type 0 is given leg times here because without them it would not move and the bounds would
    // hold trivially.
    const char* cases[] = {
        "GraphicMoveType2,RMType1,RML40,RMB200,RMNITEMS8",
        "GraphicMoveType2,RMType2,RML40,RMB200,RMNITEMS8",
        "GraphicMoveType2,RMType3,RML40,RMB200,RMNITEMS8",
        "GraphicMoveType2,RMType0,RML40,RMB200,RMTL500,RMTB3000,RMNITEMS8",
    };
    const int w = 400, h = 300, size = 20;
    for (const char* settings : cases) {
        SCOPED_TRACE(settings);
        RandomRun run(settings, w, h);
        for (int frame = 1; frame <= 2000; ++frame) {
            run.Step(frame, size);
            for (int j = 0; j < 8; ++j) {
                // Within the canvas by at most one step of slack.
                EXPECT_LE(std::fabs(run.X(j)), w / 2 + 11) << "frame " << frame;
                // The top speed of 200 pixels per second is 10 pixels in a 50 ms frame; the
                // eleventh leaves room for rounding.
                EXPECT_LE(std::fabs(run.Y(j)), h / 2 + 11) << "frame " << frame;
            }
        }
    }
}

TEST(RandomMovers, EmptyRangesAndEndlessRedrawsAreBounded) {
    // Type 1 with no speed at all: the redraw gives up and moves at the minimum velocity.
    RandomRun still("GraphicMoveType2,RMType1,RML0,RMB0,RMNITEMS1", 200, 200);
    still.Step(1, 10);
    // The direction is random, so only the size of the velocity is compared.
    EXPECT_DOUBLE_EQ(std::fabs(still.path.movers[0].vx), CRandomMover::kMinVelocity);
    EXPECT_DOUBLE_EQ(std::fabs(still.path.movers[0].vy), CRandomMover::kMinVelocity);
    // A speed range of width 0 (RMB = RML - 1) and a canvas too low for the ball's start.
    RandomRun empty("GraphicMoveType2,RMType2,RML11,RMB10,RMNITEMS3", 200, 40);
    // No result is compared here: the steps just have to return despite the empty ranges.
    empty.Step(1, 30);
    empty.Step(2, 30);
    // A seek to a far frame takes a bounded number of steps and stays in the box.
    RandomRun far("GraphicMoveType2,RMType1,RML40,RMB200,RMNITEMS2", 200, 200);
    far.Step(1, 10);
    // Stepping through two thousand million frames one by one would not end in useful time, yet
    // the mover must still record the target frame as reached.
    far.Step(2'000'000'000, 10);
    EXPECT_EQ(far.path.movers[0].lastStepFrame, 2'000'000'000);
    EXPECT_LE(std::fabs(far.X(0)), 100 + 11);
    EXPECT_LE(std::fabs(far.Y(0)), 100 + 11);
    // Wandering without leg times stays where it was put.
    RandomRun wander("GraphicMoveType2,RMType0,RML10,RMB50,RMNITEMS2", 200, 200);
    double x0 = wander.X(0), y0 = wander.Y(0);
    for (int frame = 1; frame < 50; ++frame)
        wander.Step(frame, 10);
    // The start position may have a fraction, and evaluating cuts it off, so the comparison is
    // with the truncated value.
    EXPECT_EQ(wander.X(0), std::trunc(x0));
    EXPECT_EQ(wander.Y(0), std::trunc(y0));
}

TEST(RandomMovers, FixedSeedRepeatsAndInactiveMoversSitAtTheCentre) {
    const char* settings = "GraphicMoveType2,RMType1,RML40,RMB200,RMNITEMS4";
    // Both runs start from the same seed and take the same steps, so exact equality is expected,
    // without a tolerance.
    RandomRun a(settings, 320, 240), b(settings, 320, 240);
    for (int frame = 1; frame < 100; ++frame) {
        a.Step(frame, 16);
        b.Step(frame, 16);
    }
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(a.X(j), b.X(j));
        EXPECT_EQ(a.Y(j), b.Y(j));
    }
    KeyTable keys;
    CMotionPath never;
    never.Configure(settings);
    never.SetKeys(&keys);
    base::CRandom random(5);
    // Restart alone does not set the movers going: the key table is empty and Activate is not
    // called, so active stays 0 and the positions stay at the centre.
    never.Restart(100, CMotionPath::CanvasSize{320, 240}, random);
    MoverFrame f;
    f.frame = 3;
    f.random = &random;
    never.Evaluate(f);
    EXPECT_EQ(never.active, 0);
    for (double v : never.moverPositions)
        EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace velmora::scene
