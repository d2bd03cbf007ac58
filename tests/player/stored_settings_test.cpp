/*
 * Checks how player settings pass through a key and value store: defaults when a key is absent,
 * the exact section and key names on writing, and the same values on reading back. The names
 * matter because settings already saved are found by them. Two rules beside the store are covered
 * too: whether a saved control bar rectangle may be used again, and how the recent file list
 * orders, limits and rewrites its entries.
 */
#include "player/stored_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/null/memory_settings_store.h"

namespace velmora::player {
namespace {

TEST(StoredSettings, EmptyStoreGivesTheFirstRunDefaults) {
    platform::MemorySettingsStore store;
    StoredSettings settings(store);
    EXPECT_EQ(settings.GraphicFrameTime(), 1000u);
    EXPECT_TRUE(settings.PlayLoopFlag());
    EXPECT_TRUE(settings.GraphicFilesSubFolder());
    EXPECT_TRUE(settings.StatusBarView());
    EXPECT_TRUE(settings.CtrlDlgView());
    EXPECT_FALSE(settings.CtrlDialogOptionFlag());
    EXPECT_EQ(settings.CVelmoraDocFiles(), "");
    EXPECT_EQ(settings.PreviewPages(), 0);
    EXPECT_TRUE(settings.RecentFiles().empty());
    const CtrlDlgRect rect = settings.ReadCtrlDlgRect();
    // -5000 marks a rectangle that was never stored; RestoredCtrlDlgPosition refuses it, so a
    // first run gets no saved position.
    EXPECT_EQ(rect.left, -5000);
    EXPECT_EQ(rect.bottom, -5000);
    // Reading writes nothing.
    EXPECT_EQ(store.Size(), 0u);
}

TEST(StoredSettings, ValuesAreWrittenUnderTheirStoredNames) {
    platform::MemorySettingsStore store;
    StoredSettings settings(store);
    // Each value differs from its first-run default, so a setter that wrote nothing would show up
    // here. Flags are stored as the integers 0 and 1.
    settings.SetGraphicFrameTime(250);
    settings.SetPlayLoopFlag(false);
    settings.SetGraphicFilesSubFolder(false);
    settings.SetStatusBarView(false);
    settings.SetCtrlDlgView(false);
    settings.SetCtrlDialogOptionFlag(true);
    settings.SetCVelmoraDocFiles("/home/user/Works/");
    settings.WriteCtrlDlgRect({10, 20, 495, 100});

    EXPECT_EQ(store.ReadInt("Settings", "GraphicFrameTime"), 250);
    EXPECT_EQ(store.ReadInt("Settings", "PlayLoopFlag"), 0);
    EXPECT_EQ(store.ReadInt("Settings", "GraphicFilesSubFolder"), 0);
    EXPECT_EQ(store.ReadInt("Settings", "StatusBarView"), 0);
    EXPECT_EQ(store.ReadInt("Settings", "CtrlDlgView"), 0);
    EXPECT_EQ(store.ReadInt("Settings", "CtrlDialogOptionFlag"), 1);
    EXPECT_EQ(store.ReadString("Settings", "CVelmoraDocFiles"), "/home/user/Works/");
    EXPECT_EQ(store.ReadInt("Settings", "QV CCtrlDlg Rect left"), 10);
    EXPECT_EQ(store.ReadInt("Settings", "QV CCtrlDlg Rect top"), 20);
    EXPECT_EQ(store.ReadInt("Settings", "QV CCtrlDlg Rect right"), 495);
    EXPECT_EQ(store.ReadInt("Settings", "QV CCtrlDlg Rect bottom"), 100);

    // A new object on the same store has to find the values there, not in the memory of the object
    // that set them.
    StoredSettings again(store);
    EXPECT_EQ(again.GraphicFrameTime(), 250u);
    EXPECT_FALSE(again.PlayLoopFlag());
    EXPECT_TRUE(again.CtrlDialogOptionFlag());
}

TEST(StoredSettings, ControlBarPositionRules) {
    struct Case {
        CtrlDlgRect rect;
        bool restored;
    };
    const int screenW = 1024, screenH = 768;
    // A position is kept while at least 30 pixels remain before the right and bottom screen edges:
    // 994 + 30 = 1024 passes, 995 + 30 = 1025 does not. The rectangle itself has to measure at
    // least 30 each way, so 129 - 100 = 29 is refused.
    for (Case c : {Case{{100, 50, 585, 130}, true}, Case{{-5000, 50, 585, 130}, false},
                   Case{{100, 50, 585, -5000}, false},
                   Case{{994, 50, 1479, 130}, true},     // left + 30 == width: still on screen
                   Case{{995, 50, 1480, 130}, false},    // left + 30 past the right edge
                   Case{{100, 739, 585, 819}, false},    // top + 30 past the bottom edge
                   Case{{100, 50, 129, 130}, false},     // narrower than 30
                   Case{{100, 50, 130, 80}, true},       // exactly 30 x 30
                   Case{{100, 50, 585, 79}, false},      // lower than 30
                   Case{{-200, -10, 285, 70}, true}}) {  // partly off the left edge is kept
        auto point = RestoredCtrlDlgPosition(c.rect, screenW, screenH);
        EXPECT_EQ(point.has_value(), c.restored) << c.rect.left << "," << c.rect.top;
        // The optional is read only when it holds a point; a wrongly empty result has already been
        // reported by the check above, and the loop goes on to the next case.
        if (point && c.restored) {
            EXPECT_EQ(*point, (ScreenPoint{c.rect.left, c.rect.top}));
        }
    }
}

TEST(StoredSettings, RecentFilesKeepSevenMostRecentFirst) {
    RecentFileList list;
    // Nine additions to a list of seven push out the two oldest, 1 and 2, leaving 9 down to 3.
    for (int i = 1; i <= 9; ++i) {
        list.Add("/w/" + std::to_string(i) + ".spv");
    }
    ASSERT_EQ(list.Files().size(), 7u);
    EXPECT_EQ(list.Files().front(), "/w/9.spv");
    EXPECT_EQ(list.Files().back(), "/w/3.spv");

    list.Add("/w/5.spv");  // already listed: moves to the front, nothing is lost
    ASSERT_EQ(list.Files().size(), 7u);
    // The order is now 5, 9, 8, 7, 6, 4, 3, so File1 below is 5 and File7 is 3. The stored keys
    // count from 1, the vector from 0.
    EXPECT_EQ(list.Files()[0], "/w/5.spv");
    EXPECT_EQ(list.Files()[1], "/w/9.spv");
    EXPECT_EQ(std::count(list.Files().begin(), list.Files().end(), "/w/5.spv"), 1);

    platform::MemorySettingsStore store;
    StoredSettings settings(store);
    settings.WriteRecentFiles(list.Files());
    EXPECT_EQ(store.ReadString("Recent File List", "File1"), "/w/5.spv");
    EXPECT_EQ(store.ReadString("Recent File List", "File7"), "/w/3.spv");
    EXPECT_EQ(settings.RecentFiles(), list.Files());

    // A shorter list removes the entries it no longer has.
    settings.WriteRecentFiles({"/w/a.bmp"});
    // If File2 to File7 stayed behind, the next read would bring the old files back after the new
    // one.
    EXPECT_FALSE(store.ReadString("Recent File List", "File2"));
    EXPECT_EQ(settings.RecentFiles(), std::vector<std::string>{"/w/a.bmp"});
}

}  // namespace
}  // namespace velmora::player

namespace velmora::player {
namespace {

TEST(StoredSettings, FullScreenScalingIsStoredByNumberAndNearestByDefault) {
    platform::MemorySettingsStore store;
    StoredSettings settings(store);
    EXPECT_EQ(settings.FullScreenScaling(), ScreenScaling::Nearest);
    EXPECT_EQ(store.Size(), 0u);
    // The first value written is not the default, so reading it back proves the store was used.
    // What is stored is the enumerator's number, so renumbering the enumerators would change the
    // meaning of settings already saved.
    for (const ScreenScaling scaling :
         {ScreenScaling::WholeMultiples, ScreenScaling::Smooth, ScreenScaling::Nearest}) {
        settings.SetFullScreenScaling(scaling);
        EXPECT_EQ(store.ReadInt("Settings", "FullScreenScaling"), static_cast<int32_t>(scaling));
        EXPECT_EQ(settings.FullScreenScaling(), scaling);
    }
    // A value this version does not know (a later one wrote it, or a hand edit) is the default.
    for (const int32_t unknown : {3, -1, 1000}) {
        // The unknown number really is in the store, so the fallback has to happen on reading; a
        // plain cast would hand the caller a scaling with no enumerator.
        store.WriteInt("Settings", "FullScreenScaling", unknown);
        EXPECT_EQ(settings.FullScreenScaling(), ScreenScaling::Nearest) << unknown;
    }
}

}  // namespace
}  // namespace velmora::player
