#include <gtest/gtest.h>

#include "loader/load_media.h"
#include "loader_fixture.h"

namespace velmora::loader {
namespace {

using testing_support::SolidBmp;
using testing_support::TempFolder;
using testing_support::WriteFile;

// A slideshow of one small and one large picture, loaded under the budget the settings give.
TEST(LoadBudget, EachLoadGetsTheBudgetOfItsSettings) {
    TempFolder folder;
    WriteFile(folder / "a.bmp", SolidBmp(8, 8, 0x102030));
    WriteFile(folder / "b.bmp", SolidBmp(300, 300, 0x405060));
    const render::DisplayMode reported[] = {{640, 480, 32}};
    render::DisplayModeList modes(reported);
    LoadSettings settings;
    settings.modes = &modes;
    settings.withSubfolders = false;
    // Room for the small picture, not for 300 x 300 pixels of four bytes.
    settings.memoryBudgetBytes = 64 * 1024;

    TimelineState timeline;
    Scene scene;
    ASSERT_TRUE(
        LoadMedia(MediaKind::Picture, folder / "b.bmp", timeline, scene, settings).Loaded());
    ASSERT_NE(scene.context.budget, nullptr);
    EXPECT_EQ(scene.context.budget->Limit(), 64u * 1024u);
    ASSERT_EQ(scene.pictureList.size(), 2u);
    EXPECT_EQ(timeline.currentFrame, 1);

    // b.bmp would pass the budget: it is dropped, as a picture that does not load is, and the
    // slideshow shows a.bmp in its place.
    LoadOutcome shown = ShowPicture(timeline, scene, settings);
    EXPECT_EQ(shown.code, load_result::kContentReplaced);
    ASSERT_EQ(scene.pictureList.size(), 1u);
    EXPECT_EQ(std::filesystem::path(scene.pictureList[0].path).filename(), "a.bmp");
    EXPECT_EQ(timeline.contentWidth, 8);
    EXPECT_GT(scene.context.budget->Used(), 8u * 8u * 4u);

    // Without a setting the budget is the default one.
    scene.DeleteItemsAndTracks();
    scene.canvas.reset();
    scene.background.reset();
    settings.memoryBudgetBytes = 0;
    ASSERT_TRUE(
        LoadMedia(MediaKind::Picture, folder / "a.bmp", timeline, scene, settings).Loaded());
    EXPECT_EQ(scene.context.budget->Limit(), base::MemoryBudget::DefaultLimit());
}

}  // namespace
}  // namespace velmora::loader
