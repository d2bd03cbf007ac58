/*
 * Checks what a key track computes for a picture at a given frame, and which pixels then reach a
 * 320 x 240 canvas. Tests of computed values build a script, call EvaluateFrame and read the
 * track; drawing tests call Frame and sample the canvas with At, where 0 is an untouched pixel.
 * Positions are offsets from the canvas centre (160, 120) to the picture's centre. Some state,
 * such as a held magnification, carries over from frame to frame, so the order of evaluation is
 * part of those tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

using package::KeyCommands;
using testing::Key;
using testing::SceneFixture;
using testing::SolidBmp;
using testing::VisualScript;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

package::ObjectRecord Picture(const std::string& name, package::Bytes bmp,
                              std::string settings = "GraphicMoveType0,") {
    return {.id = 0, .name = name, .data = std::move(bmp), .kind = "bmp", .otherData = settings};
}

// Magnification, opacity and view rectangle are left as Key gives them, so a test sets only the
// one it is about and can also check what a line without it does.
KeyCommands Shown(int32_t frame, double x = 0, double y = 0) {
    KeyCommands k = Key(frame);
    k.show = true;
    k.move = {x, y};
    return k;
}

TEST(KeyTrackVisual, ShowsOnlyFromTheSecondKeyLine) {
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(10, 10, kRed)));
    ASSERT_TRUE(object);
    KeyCommands start = Shown(0);
    CKeyTrack* single = scene.AddTrack(object, VisualScript({start}));
    CKeyTrack* later = scene.AddTrack(object, VisualScript({start, Shown(10)}));
    for (int frame : {0, 5, 9, 10, 50}) {
        single->EvaluateFrame(frame, true);
        later->EvaluateFrame(frame, true);
        EXPECT_FALSE(single->IsVisible()) << frame;
        EXPECT_EQ(later->IsVisible(), frame >= 10) << frame;
    }
}

TEST(KeyTrackVisual, MagnificationInterpolatesHoldsAndResets) {
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(10, 10, kRed)));
    KeyCommands k10 = Shown(10), k20 = Shown(20);
    k10.mftion = {1, 1};
    k20.mftion = {3, 3};
    CKeyTrack* three = scene.AddTrack(object, VisualScript({Key(0), k10, k20}));
    CKeyTrack* two = scene.AddTrack(object, VisualScript({Key(0), k10}));
    const std::pair<int, double> expected[] = {{10, 1.0}, {15, 2.0}, {20, 3.0}, {30, 3.0}};
    for (auto [frame, mag] : expected) {
        three->EvaluateFrame(frame, true);
        two->EvaluateFrame(frame, true);
        EXPECT_DOUBLE_EQ(three->MagX(), mag) << frame;
        EXPECT_DOUBLE_EQ(three->MagY(), mag) << frame;
        EXPECT_DOUBLE_EQ(two->MagX(), 1.0) << frame;
    }
    KeyCommands big = Shown(10);
    big.mftion = {2, 2};
    CKeyTrack* held = scene.AddTrack(object, VisualScript({Key(0), big, Shown(20), Shown(45)}));
    held->EvaluateFrame(12, true);
    held->EvaluateFrame(25, true);
    EXPECT_DOUBLE_EQ(held->MagX(), 2.0);
    held->EvaluateFrame(50, true);
    EXPECT_DOUBLE_EQ(held->MagX(), 2.0);
    held->EvaluateFrame(48, false);  // backwards without reset: the held value stays
    EXPECT_DOUBLE_EQ(held->MagX(), 2.0);
    held->EvaluateFrame(47, true);  // backwards with reset
    EXPECT_DOUBLE_EQ(held->MagX(), 1.0);
}

TEST(KeyTrackVisual, OpacityInterpolatesTowardTheNextKey) {
    struct Case {
        std::optional<double> at10;
        int frame;
        float expected;
    };
    const Case cases[] = {{1.0, 15, 1.0f}, {std::nullopt, 15, 1.0f}, {0.0, 15, 0.5f},
                          {0.0, 10, 0.0f}, {0.0, 20, 1.0f},          {0.25, 30, 1.0f}};
    for (const Case& c : cases) {
        SceneFixture scene;
        CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(10, 10, kRed)));
        KeyCommands k10 = Shown(10);
        k10.opacity = c.at10;
        CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), k10, Shown(20)}));
        track->EvaluateFrame(c.frame, true);
        EXPECT_FLOAT_EQ(track->Opacity(), c.expected) << c.frame;
    }
}

TEST(KeyTrackVisual, ViewRectangleIsClampedToThePicture) {
    struct Case {
        std::array<int32_t, 4> key;
        render::Rect expected;
    };
    // The four numbers are x, y, width and height on a 100 x 80 picture. Starting at (10, 10), 500
    // x 500 is cut to 90 x 70. A negative corner is raised to 0 without shortening the size, so 50
    // x 40 survives. An x of 200 is pulled back to 100, where no width is left.
    const Case cases[] = {
        {{10, 10, 500, 500}, {10, 10, 90, 70}},
        {{-5, -5, 50, 40}, {0, 0, 50, 40}},
        {{200, 10, 5, 5}, {100, 10, 0, 5}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SceneFixture scene;
        CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(100, 80, kRed)));
        KeyCommands k10 = Shown(10);
        k10.viewRect = c.key;
        CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), k10}));
        track->EvaluateFrame(10, true);
        EXPECT_EQ(track->ViewRect(), c.expected) << c.key[0] << "," << c.key[2];
    }
    // Toward the next key the rectangle moves with truncated steps.
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(100, 80, kRed)));
    KeyCommands a = Shown(10), b = Shown(20);
    a.viewRect = {0, 0, 10, 10};
    b.viewRect = {5, 5, 100, 80};
    CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), a, b}));
    track->EvaluateFrame(13, true);
    // At 3 of 10 frames x is trunc(5 * 3 / 10) = 1, the width 10 + 90 * 3 / 10 = 37 and the height
    // 10 + 70 * 3 / 10 = 31. The truncation comes after the multiplication, unlike the volume
    // ramp: a per-frame step of 5 / 10 cut first would leave x at 0.
    EXPECT_EQ(track->ViewRect(), (render::Rect{1, 1, 37, 31}));
    // A rectangle of nothing draws nothing.
    KeyCommands none = Shown(10);
    none.viewRect = {0, 0, 0, 0};
    // With the earlier track gone, the new one is the only source of pixels on the canvas.
    scene.tracks.clear();
    scene.AddTrack(object, VisualScript({Key(0), none}));
    scene.Frame(10);
    // Sampling every seventh pixel is enough, since a picture of 100 x 80 drawn anywhere near the
    // centre would cover many of these points.
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 320; x += 7)
            ASSERT_EQ(scene.At(x, y), 0u);
    }
}

TEST(KeyTrackVisual, DrawsAtTheComputedRectangle) {
    // Left half red, right half blue, 100 x 80, moved to (30, -20) on a 320 x 240 canvas.
    auto halves = testing::BmpFile(100, 80, [](int x, int) { return x < 50 ? kRed : kBlue; });
    struct Case {
        std::pair<double, double> mftion;
        int left, right;  // first and last covered column
        int top, bottom;
        uint32_t leftColour;
    };
    // The picture's centre lies at (160 + 30, 120 - 20) = (190, 100). At scale 1 it covers 190 -
    // 50 = 140 to 239 and 100 - 40 = 60 to 139. Doubling the width gives 90 to 289, and halving
    // the height gives 80 to 119. The centre stays put in all cases, and a negative scale keeps
    // the rectangle while swapping the halves.
    const Case cases[] = {
        {{1, 1}, 140, 239, 60, 139, kRed},
        {{2, 1}, 90, 289, 60, 139, kRed},
        {{-1, 1}, 140, 239, 60, 139, kBlue},  // mirrored left to right
        {{1, 0.5}, 140, 239, 80, 119, kRed},
    };
    for (const Case& c : cases) {
        SceneFixture scene;
        CSceneObject* object = scene.AddObject(Picture("p", halves));
        KeyCommands k = Shown(10, 30, -20);
        k.mftion = c.mftion;
        scene.AddTrack(object, VisualScript({Key(0), k}));
        scene.Frame(10);
        SCOPED_TRACE(c.mftion.first);
        // Each edge is tested from both sides, one covered pixel and its neighbour outside, so a
        // rectangle that is off by a single pixel fails.
        const int midY = (c.top + c.bottom) / 2;
        EXPECT_EQ(scene.At(c.left, midY), c.leftColour);
        EXPECT_EQ(scene.At(c.left - 1, midY), 0u);
        EXPECT_NE(scene.At(c.right, midY), 0u);
        EXPECT_EQ(scene.At(c.right + 1, midY), 0u);
        EXPECT_NE(scene.At(c.left, c.top), 0u);
        EXPECT_EQ(scene.At(c.left, c.top - 1), 0u);
        EXPECT_NE(scene.At(c.left, c.bottom), 0u);
        EXPECT_EQ(scene.At(c.left, c.bottom + 1), 0u);
    }
}

TEST(KeyTrackVisual, AViewRectangleIsDrawnWhereItLiesInThePicture) {
    // Every pixel tells where it came from: green = x, blue = y.
    auto coded =
        testing::BmpFile(100, 80, [](int x, int y) { return static_cast<uint32_t>(x << 8 | y); });
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture("p", coded));
    KeyCommands k = Shown(10, 30, -20);
    // The scale applies to the whole picture and the view rectangle is cut from the result, so the
    // piece appears where it would lie if everything were drawn, not centred on the move position.
    k.mftion = {2, 2};
    k.viewRect = {20, 10, 30, 40};
    scene.AddTrack(object, VisualScript({Key(0), k}));
    scene.Frame(10);
    // left = trunc(20 * 2 + 30 - 100 * 2 / 2) + 160 = 130, top = trunc(10 * 2 - 20 - 80) + 120
    // = 40; 60 x 80 pixels showing source columns 20 ... 49 and rows 10 ... 49.
    EXPECT_EQ(scene.At(130, 40), uint32_t{20 << 8 | 10});
    EXPECT_EQ(scene.At(189, 119), uint32_t{49 << 8 | 49});
    // At scale 2 each source pixel fills a 2 x 2 block: (131, 41) still shows column 20 and row
    // 10, and (132, 42) is the first to show the next ones.
    EXPECT_EQ(scene.At(131, 41), uint32_t{20 << 8 | 10});
    EXPECT_EQ(scene.At(132, 42), uint32_t{21 << 8 | 11});
    EXPECT_EQ(scene.At(129, 40), 0u);
    EXPECT_EQ(scene.At(190, 119), 0u);
    EXPECT_EQ(scene.At(130, 39), 0u);
    EXPECT_EQ(scene.At(130, 120), 0u);
}

TEST(KeyTrackVisual, TheFirstTrackIsDrawnOnTopAndBlackIsKeyedWhenAsked) {
    SceneFixture scene;
    CSceneObject* red = scene.AddObject(Picture("red", SolidBmp(20, 20, kRed)));
    CSceneObject* blue = scene.AddObject(Picture("blue", SolidBmp(70, 70, kBlue)));
    // A black-framed picture drawn over both with black transparent.
    auto framed = testing::BmpFile(60, 60, [](int x, int y) {
        return x < 10 || y < 10 || x >= 50 || y >= 50 ? 0u : 0x00FF00u;
    });
    CSceneObject* green = scene.AddObject(
        Picture("green", framed,
                std::string("GraphicMoveType0,") + std::string(package::kBlackTransparentWord)));
    ASSERT_TRUE(red && blue && green);
    const std::string script = VisualScript({Key(0), Shown(1)});
    scene.AddTrack(red, script);
    scene.AddTrack(blue, script);
    scene.Frame(1);
    // Red covers x from 150 to 169 and blue from 125 to 194, so they overlap at 160 and only blue
    // reaches 145. Red wins the overlap although blue was added later.
    EXPECT_EQ(scene.At(160, 120), kRed);
    EXPECT_EQ(scene.At(145, 120), kBlue);
    scene.tracks.clear();
    scene.AddTrack(green, VisualScript({Key(0), Shown(1, 0, 0)}));
    scene.AddTrack(blue, script);
    scene.Frame(1);
    // Green spans 130 to 189 with a black border of 10, which leaves green from 140 to 179. So 145
    // is green, while 135 lies in the border and must let blue through.
    EXPECT_EQ(scene.At(145, 120), 0x00FF00u);
    EXPECT_EQ(scene.At(135, 120), kBlue);  // under the green picture's black frame
}

TEST(KeyTrackVisual, RandomMoversDrawOneCopyEach) {
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture(
        "p", SolidBmp(4, 4, kRed), "GraphicMoveType2,RMType1,RML40,RMB80,RMTL-1,RMTB-1,RMNITEMS5"));
    CKeyTrack* track = scene.AddTrack(object, VisualScript({Key(0), Shown(1), Shown(500)}));
    ASSERT_EQ(track->Motion()->CopyCount(), 5);
    // The frames are run one after another because the movers keep their positions between frames.
    for (int frame = 1; frame < 30; ++frame)
        scene.Frame(frame);
    int red = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x)
            red += scene.At(x, y) == kRed;
    }
    // One copy is 4 x 4 = 16 pixels, so five copies give at most 80, and more than 16 cannot come
    // from a single one.
    EXPECT_GT(red, 16);  // more than one copy (copies may overlap)
    EXPECT_LE(red, 5 * 16);
    for (int j = 0; j < 5; ++j) {
        double x, y;
        track->Motion()->CopyPosition(j, x, y);
        // Whole positions make the casts below exact, and subtracting 2 is half of the 4-pixel
        // copy.
        EXPECT_EQ(x, std::trunc(x));
        // The copy's top-left pixel: trunc(px - 4 * 0.5) + 160.
        EXPECT_EQ(scene.At(static_cast<int>(x) - 2 + 160, static_cast<int>(y) - 2 + 120), kRed)
            << j;
    }
    // A hide restarts the movers at new random places.
    std::vector<double> before = track->Motion()->moverPositions;
    CKeyTrack* hiding =
        scene.AddTrack(object, VisualScript({Key(0), Shown(1), Key(30)}) + "key(31,hide)\r\n");
    // The loop stops at 30, so the positions saved next are the last ones before the hide line at
    // 31 becomes current.
    for (int frame = 1; frame < 31; ++frame)
        hiding->EvaluateFrame(frame, true);
    before = hiding->Motion()->moverPositions;
    hiding->EvaluateFrame(31, true);
    EXPECT_FALSE(hiding->IsVisible());
    EXPECT_NE(hiding->Motion()->moverPositions, before);
}

TEST(KeyTrackVisual, EffectsRunFromTheirKey) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // lines after "key(0)" at frames given inside
        int frame;
        int32_t type, progress;
        bool visible;
    };
    const Case cases[] = {
        {"appear start",
         {"key(10,show,Effect1(EType1,ETime1000))", "key(40,show)"},
         10,
         1,
         1000,
         true},
        {"appear half",
         {"key(10,show,Effect1(EType1,ETime1000))", "key(40,show)"},
         15,
         1,
         500,
         true},
        {"appear over", {"key(10,show,Effect1(EType1,ETime1000))", "key(40,show)"}, 20, 0, 0, true},
        {"appear later key",
         {"key(10,show,Effect1(EType1,ETime1000))", "key(12,show)"},
         13,
         1,
         700,
         true},
        {"vanish start",
         {"key(10,hide,Effect1(EType2,ETime-1000))", "key(40,hide)"},
         10,
         2,
         0,
         true},
        {"vanish on",
         {"key(10,hide,Effect1(EType2,ETime-1000))", "key(40,hide)"},
         19,
         2,
         900,
         true},
        {"vanish over",
         {"key(10,hide,Effect1(EType2,ETime-1000))", "key(40,hide)"},
         20,
         0,
         0,
         false},
        {"type 0 carries time",
         {"key(5,show,Effect1(EType2))", "key(10,Effect1(EType0,ETime500))"},
         12,
         0,
         0,
         false},
        {"type 0 carries time, running",
         {"key(5,show,Effect1(EType2))", "key(10,Effect1(EType0,ETime800))"},
         11,
         2,
         250,
         false},
        {"no time", {"key(10,show,Effect1(EType3))"}, 12, 3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture scene;
        CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(10, 10, kRed)));
        std::string script = "key(0,move(0,0))\r\n";
        for (const std::string& line : c.lines)
            script += line + "\r\n";
        CKeyTrack* track = scene.AddTrack(object, script);
        track->EvaluateFrame(c.frame, true);
        EXPECT_EQ(track->EffectType(), c.type);
        EXPECT_EQ(track->EffectProgress(), c.progress);
        EXPECT_EQ(track->IsVisible(), c.visible);
    }
    // An effect on the start line runs but never changes visibility.
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(10, 10, kRed)));
    CKeyTrack* track = scene.AddTrack(
        object, "key(0,hide,Effect1(EType1,ETime3000))\r\nkey(5,move(0,0))\r\nkey(50,show)\r\n");
    track->EvaluateFrame(10, true);
    EXPECT_EQ(track->EffectProgress(), 666);
    EXPECT_FALSE(track->IsVisible());
    EXPECT_EQ(track->EffectStartTime(), 0);
    track->EvaluateFrame(0, true);
    EXPECT_EQ(track->EffectStartTime(), 0);  // key line 0 is never current
}

TEST(KeyTrackVisual, EffectsOnTheCanvas) {
    SceneFixture scene;
    CSceneObject* object = scene.AddObject(Picture("p", SolidBmp(100, 40, kRed)));
    scene.AddTrack(object,
                   "key(0)\r\nkey(10,show,move(0,0),Effect1(EType1,ETime1000))\r\n"
                   "key(40,show,move(0,0))\r\n");
    // Progress 500: columns of 50 source pixels, each showing its left 25.
    scene.Frame(15);
    // The picture is 100 wide and centred at 160, so it begins at column 110; the offsets below
    // are source columns. The pairs 24 and 25, 49 and 50, 74 and 75 sit on both sides of each
    // change.
    const int left = 160 - 50, y = 120;
    for (int x : {0, 24, 50, 74})
        EXPECT_EQ(scene.At(left + x, y), kRed) << x;
    for (int x : {25, 49, 75, 99})
        EXPECT_EQ(scene.At(left + x, y), 0u) << x;
    scene.Frame(10);
    EXPECT_EQ(scene.At(left, y), 0u);  // progress 1000: nothing
    scene.Frame(20);
    // Offset 30 lay in a dark gap at frame 15, so red here shows that the finished effect no
    // longer cuts the picture.
    EXPECT_EQ(scene.At(left + 30, y), kRed);

    SceneFixture hidden;
    CSceneObject* other = hidden.AddObject(Picture("p", SolidBmp(100, 40, kRed)));
    hidden.AddTrack(other,
                    "key(0)\r\nkey(10,show,move(0,0),Effect1(EType4,ETime1000))\r\n"
                    "key(40,show,move(0,0))\r\n");
    // Halfway through, type 4 draws nothing at the centre, and the picture appears once the 1000
    // ms have passed at frame 20.
    hidden.Frame(15);
    EXPECT_EQ(hidden.At(160, 120), 0u);
    hidden.Frame(20);
    EXPECT_EQ(hidden.At(160, 120), kRed);
}

TEST(KeyTrackVisual, SequencePicturesFollowTheirOrigin) {
    // Four different colours let one pixel at the canvas centre tell which picture of the sequence
    // was drawn.
    const uint32_t colours[] = {0x110000, 0x002200, 0x000033, 0x444444};
    std::vector<package::Bytes> entries;
    for (uint32_t c : colours)
        entries.push_back(SolidBmp(8, 8, c));
    struct Case {
        const char* settings;
        std::string script;
        std::vector<std::pair<int, int>> frameIndex;
    };
    const Case cases[] = {
        {"ContinueGraphics(0,250),",
         "key(0)\r\nkey(1,show)\r\nkey(30,show)\r\n",
         {{1, 0}, {3, 0}, {4, 1}, {6, 2}, {9, 3}, {11, 0}}},
        // Origin keys: cgrposset sets the origin in milliseconds.
        {"ContinueGraphics(1,250),",
         "key(0)\r\nkey(1,show,cgrposset(500))\r\nkey(30,show)\r\n",
         {{1, 0}, {5, 0}, {8, 1}, {10, 2}}},
        // A run of keys without hide starts at its earliest key.
        {"ContinueGraphics(0,250),",
         "key(0)\r\nkey(2,hide)\r\nkey(4,show)\r\nkey(6,show)\r\n",
         {{6, 0}, {7, 1}, {9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + c.script);
        SceneFixture scene(320, 240, 100);
        CSceneObject* object = scene.AddObject({.id = 0,
                                                .name = "seq",
                                                .data = package::SequenceBlob(entries),
                                                .kind = std::string(package::kSequenceKind),
                                                .otherData = c.settings});
        ASSERT_TRUE(object);
        CKeyTrack* track = scene.AddTrack(object, c.script);
        for (auto [frame, index] : c.frameIndex) {
            // Frame both evaluates and draws, so the index and the pixel checked below belong to
            // the same step.
            scene.Frame(frame);
            EXPECT_EQ(track->SequenceIndex(), index) << frame;
            EXPECT_EQ(scene.At(160, 120), colours[index]) << frame;
        }
    }
}

}  // namespace
}  // namespace velmora::scene
