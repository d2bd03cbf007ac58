#include "scene/copy_budget.h"

#include <gtest/gtest.h>

#include <vector>

#include "scene_fixture.h"

namespace velmora::scene {
namespace {

TEST(CopyBudget, AreaOnCanvasCountsOnlyTheVisiblePixels) {
    struct Case {
        render::Rect destination;
        int64_t area;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, 100},     {{-5, -5, 10, 10}, 25},     {{95, 45, 10, 10}, 25},
        {{10, 10, -10, -10}, 100}, {{200, 0, 10, 10}, 0},      {{-50, -50, 300, 300}, 100 * 50},
        {{0, 0, 0, 10}, 0},        {{50, 20, -60, 5}, 50 * 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AreaOnCanvas(c.destination, 100, 50), c.area)
            << c.destination.x << "," << c.destination.y << " " << c.destination.w << "x"
            << c.destination.h;
    }
}

TEST(CopyBudget, TheTopmostCopiesWithinTheBudgetAreDrawn) {
    struct Case {
        std::vector<int64_t> areas;
        int64_t budget;
        size_t first;
    };
    const Case cases[] = {
        {{10, 10, 10}, 30, 0},      // all fit exactly
        {{10, 10, 10}, 29, 1},      // the bottom one goes
        {{10, 10, 10}, 5, 2},       // the last copy is drawn even alone past the budget
        {{0, 0, 50, 0, 0}, 10, 3},  // copies off the canvas cost nothing
        {{}, 10, 0},
        {{7}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstCopyWithinBudget(c.areas, c.budget), c.first) << c.budget;
}

TEST(CopyBudget, ManyCanvasCoveringCopiesShowTheTopmostOnes) {
    // 200 copies, each covering the whole canvas: a frame paints 16 canvases' worth, and what
    // shows is the topmost copy, as it would be with all of them drawn.
    testing::SceneFixture scene(40, 30);
    package::ObjectRecord record{
        .id = 0,
        .name = "p",
        .data = testing::SolidBmp(200, 200, 0x00FF0000),
        .kind = "bmp",
        .otherData = "GraphicMoveType2,RMType1,RML10,RMB20,RMTL-1,RMTB-1,RMNITEMS200"};
    CSceneObject* object = scene.AddObject(record);
    ASSERT_NE(object, nullptr);
    scene.AddTrack(object, "key(0,hide)\r\nkey(1,show,move(0,0))\r\nkey(50,show)\r\n");
    scene.Frame(2);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 9)
            EXPECT_EQ(scene.At(x, y), 0x00FF0000u) << x << "," << y;
}

}  // namespace
}  // namespace velmora::scene
