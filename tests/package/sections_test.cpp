/*
 * Checks how the sections of a work file are opened: the object table, the world table and the
 * environment. A WorkContent is encoded to a file, a section opens that file, and the test looks
 * both at the section's fields and at the file, because Open also writes its corrections back.
 * Open returns nothing when the program may go on, or a fatal result with an exit code and a
 * message. Comparing the whole file with a freshly encoded expected work shows that nothing
 * besides the intended fields was changed.
 */
#include <gtest/gtest.h>

#include "package/display_mode_text.h"
#include "package/environment_section.h"
#include "package/table_sections.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "table_test_support.h"

namespace velmora::package {
namespace {

using render::DisplayMode;
using render::DisplayModeList;
using testing::FileBytes;
using testing::TempFolder;

// The check is EXPECT_TRUE because the fatal ASSERT macros cannot be used in a function that
// returns a value. The file name is fixed, so a second work written to the same folder replaces
// the first.
std::filesystem::path WriteWork(const TempFolder& dir, const WorkContent& work) {
    std::filesystem::path file = dir / "w.sav";
    EXPECT_TRUE(WriteFileBytes(file, EncodeTableFile(WorkTables(work))));
    return file;
}

WorkContent WithMode(const std::string& displayMode) {
    WorkContent work;
    work.environment->front().displayMode = displayMode;
    return work;
}

TEST(ObjectTableSection, RenumbersInTheOrderOfTheOldIds) {
    TempFolder dir;
    WorkContent work;
    for (int32_t id : {7, 3, 9}) {
        work.objects->push_back({.id = id, .name = std::to_string(id)});
        work.world->push_back({.id = id, .objectName = std::to_string(id)});
    }
    auto file = WriteWork(dir, work);
    ObjectTableSection objects;
    EXPECT_FALSE(objects.Open(file).has_value());
    EXPECT_EQ(objects.openResult, kTableFound);
    WorldTableSection world;
    EXPECT_FALSE(world.Open(file).has_value());
    WorkContent expected = work;
    // The new id is the rank of the old one: 3, 7 and 9 become 0, 1 and 2, so the records stored
    // as 7, 3, 9 now read 1, 0, 2. The records keep their places in the table, and their names
    // keep the old numbers.
    int32_t renumbered[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) {
        (*expected.objects)[i].id = renumbered[i];
        (*expected.world)[i].id = renumbered[i];
    }
    EXPECT_EQ(FileBytes(file), EncodeTableFile(WorkTables(expected)));
}

// The table does hold a record, but with an id of 100001 it is not located. That is reported as
// fatal, unlike a world table that is absent, which simply opens empty.
TEST(ObjectTableSection, IdsThatCannotBeLocatedAskToQuit) {
    TempFolder dir;
    WorkContent work;
    work.objects->push_back({.id = 100001, .name = "far"});
    auto file = WriteWork(dir, work);
    ObjectTableSection objects;
    auto fatal = objects.Open(file);
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, 256);
    EXPECT_EQ(fatal->message, "ｴﾗｰ ﾒｯｾｰｼﾞはありません。");
    EXPECT_EQ(objects.openResult, kNoRecordLocated);
}

TEST(WorldTableSection, AWorkWithoutWorldRecordsOpensEmpty) {
    TempFolder dir;
    WorkContent work;
    work.world.reset();  // not even the table
    auto file = WriteWork(dir, work);
    WorldTableSection world;
    EXPECT_FALSE(world.Open(file).has_value());
    EXPECT_TRUE(world.IsEOF());
}

// One request for a display mode and its outcome. The stored text and the available modes go in;
// the other fields are what must come out. An authored mode left as {} means that none is kept.
struct ModeCase {
    const char* name;
    std::vector<DisplayMode> modes;
    std::string stored;
    int32_t width, height, bits;  // content size and depth chosen
    std::string written;          // the display mode text afterwards
    AppliedEnvironment::Mode authored;
};

TEST(EnvironmentSection, ChoosesTheDisplayMode) {
    const std::string m800 = DisplayModeText(800, 600, 16);
    // A matching size wins first, then the depth: the requested one, else 24, 16, 32, else the
    // last other depth, so 15 is taken over 8. A different size is replaced by a close one, and
    // the authored 800x600x16 is appended to the text. When that text is read again the suffix
    // survives, so the authored mode is not overwritten by the 1024x768 substitute. A portrait
    // request for 600x800 takes 800x600 without a suffix. Empty or unreadable text takes the first
    // mode.
    const ModeCase cases[] = {
        {"exact mode text",
         {{800, 600, 8}, {800, 600, 16}, {800, 600, 32}},
         m800,
         800,
         600,
         16,
         m800,
         {}},
        {"closest larger",
         {{640, 480, 24}, {1024, 768, 24}},
         m800,
         1024,
         768,
         24,
         DisplayModeText(1024, 768, 24) + AuthoredModeSuffix(800, 600, 16),
         {800, 600, 16}},
        {"closest smaller",
         {{320, 240, 16}, {640, 480, 16}},
         m800,
         640,
         480,
         16,
         DisplayModeText(640, 480, 16) + AuthoredModeSuffix(800, 600, 16),
         {800, 600, 16}},
        {"portrait request",
         {{800, 600, 32}},
         DisplayModeText(600, 800, 32),
         800,
         600,
         32,
         DisplayModeText(800, 600, 32),
         {}},
        {"24 over 16 over 32",
         {{800, 600, 32}, {800, 600, 16}, {800, 600, 24}},
         DisplayModeText(800, 600, 8),
         800,
         600,
         24,
         DisplayModeText(800, 600, 24),
         {}},
        {"16 over 32",
         {{800, 600, 32}, {800, 600, 16}},
         DisplayModeText(800, 600, 8),
         800,
         600,
         16,
         DisplayModeText(800, 600, 16),
         {}},
        {"last of other depths",
         {{800, 600, 8}, {800, 600, 15}},
         DisplayModeText(800, 600, 24),
         800,
         600,
         15,
         DisplayModeText(800, 600, 15),
         {}},
        {"authored mode read again",
         {{640, 480, 24}, {1024, 768, 24}},
         DisplayModeText(1024, 768, 24) + AuthoredModeSuffix(800, 600, 16),
         1024,
         768,
         24,
         DisplayModeText(1024, 768, 24) + AuthoredModeSuffix(800, 600, 16),
         {800, 600, 16}},
        {"empty text takes the first mode",
         {{640, 480, 16}, {800, 600, 16}},
         "",
         640,
         480,
         16,
         DisplayModeText(640, 480, 16),
         {}},
        {"unreadable text",
         {{640, 480, 16}, {800, 600, 32}},
         "garbage",
         640,
         480,
         16,
         DisplayModeText(640, 480, 16),
         {}},
    };
    for (const ModeCase& c : cases) {
        TempFolder dir;
        auto file = WriteWork(dir, WithMode(c.stored));
        DisplayModeList modes(c.modes);
        EnvironmentSection environment(modes, true);
        // Has to be set before Open, which decides there whether the authored mode is kept.
        environment.scaleToMode = 1;
        EXPECT_FALSE(environment.Open(file).has_value()) << c.name;
        const AppliedEnvironment& a = environment.applied;
        EXPECT_EQ(a.contentWidth, c.width) << c.name;
        EXPECT_EQ(a.contentHeight, c.height) << c.name;
        EXPECT_EQ(a.colourBits, c.bits) << c.name;
        EXPECT_EQ(environment.displayMode, c.written) << c.name;
        EXPECT_EQ(a.authoredMode.width, c.authored.width) << c.name;
        EXPECT_EQ(a.authoredMode.height, c.authored.height) << c.name;
        EXPECT_EQ(a.authoredMode.bits, c.authored.bits) << c.name;
        // Only the mode text may differ from the work that was written. For the exact match even
        // that is the same, so the file must come out unchanged.
        WorkContent expected = WithMode(c.written);
        EXPECT_EQ(FileBytes(file), EncodeTableFile(WorkTables(expected))) << c.name;
    }
}

TEST(EnvironmentSection, ScalingRecordsTheFactor) {
    TempFolder dir;
    auto file = WriteWork(dir, WithMode(DisplayModeText(800, 600, 16)));
    DisplayModeList modes(std::vector<DisplayMode>{{640, 480, 16}, {1024, 768, 16}});
    EnvironmentSection environment(modes, true);
    environment.scaleToMode = 1;
    environment.Open(file);
    // The authored 800x600 is shown in 1024x768, and 1024 / 800 and 768 / 600 are both 1.28.
    EXPECT_DOUBLE_EQ(environment.modeScale, 1.28);

    // Without scaling the mode is switched, but nothing of the authored mode is kept.
    TempFolder other;
    auto plain = WriteWork(other, WithMode(DisplayModeText(800, 600, 16)));
    EnvironmentSection unscaled(modes, true);
    unscaled.Open(plain);
    EXPECT_EQ(unscaled.displayMode, DisplayModeText(1024, 768, 16));
    EXPECT_EQ(unscaled.applied.authoredMode.width, 0);
    EXPECT_DOUBLE_EQ(unscaled.modeScale, 1.0);
}

TEST(EnvironmentSection, TimingFromSpeedFrameCountAndFlag) {
    struct Case {
        std::string speed;
        int32_t frames;
        int32_t flag;
        double msPerFrame;
        int32_t lastFrame;
        bool oneFramePerTick;
    };
    // The time per frame is 1000 divided by the speed: 25 gives 40 ms, and " 12.5x" gives 80 ms
    // since the leading blank and the trailing letter are ignored. Zero, negative, infinite and
    // unreadable speeds fall back to 50 ms. A frame count of 0 becomes 1001. The flag is not a
    // plain test for nonzero: 0x100, whose low byte is zero, reads as off, and 0x1FF as on.
    const Case cases[] = {
        {"25", 300, 1, 40.0, 300, true},   {"0", 0, 0, 50.0, 1001, false},
        {"abc", 5, 0x100, 50.0, 5, false}, {"-5", 10, 0x1FF, 50.0, 10, true},
        {" 12.5x", 1, 0, 80.0, 1, false},  {"inf", 1, 0, 50.0, 1, false},
    };
    DisplayModeList modes(std::vector<DisplayMode>{{640, 480, 16}});
    for (const Case& c : cases) {
        TempFolder dir;
        WorkContent work = WithMode(DisplayModeText(640, 480, 16));
        work.environment->front().speed = c.speed;
        work.environment->front().frameCount = c.frames;
        work.environment->front().oneFramePerTick = c.flag;
        EnvironmentSection environment(modes, true);
        environment.Open(WriteWork(dir, work));
        EXPECT_DOUBLE_EQ(environment.applied.msPerFrame, c.msPerFrame) << c.speed;
        EXPECT_EQ(environment.applied.lastFrame, c.lastFrame) << c.speed;
        EXPECT_EQ(environment.applied.oneFramePerTick, c.oneFramePerTick) << c.speed;
    }
}

// A table without records and no table at all must lead to the same default record, both in the
// applied values and in the file.
TEST(EnvironmentSection, AMissingTableGetsTheDefaultRecord) {
    for (bool withTable : {false, true}) {
        TempFolder dir;
        WorkContent work;
        if (withTable) {
            work.environment->clear();  // the table without records
        } else {
            work.environment.reset();
        }
        auto file = WriteWork(dir, work);
        // Reported in descending order on purpose of the check below: the list sorts them, so the
        // default record gets 640x480x16 and not the mode that was reported first.
        DisplayModeList modes(std::vector<DisplayMode>{{800, 600, 32}, {640, 480, 16}});
        EnvironmentSection environment(modes, true);
        EXPECT_FALSE(environment.Open(file).has_value());
        EXPECT_EQ(environment.applied.lastFrame, 1001);
        EXPECT_DOUBLE_EQ(environment.applied.msPerFrame, 50.0);
        EXPECT_EQ(environment.applied.contentWidth, 640);
        EnvironmentRecord defaults{.id = 0,
                                   .frameCount = 1001,
                                   .displayMode = DisplayModeText(640, 480, 16),
                                   .speed = "20",
                                   .oneFramePerTick = 0,
                                   .author = std::string(kDefaultAuthor),
                                   .applicationInfo = std::string(kDefaultApplicationInfo)};
        std::vector<TableImage> tables = WorkTables(work);
        // An existing empty table is filled where it stands, at the front of the file. A missing
        // one is added after the tables already there, so the two files differ in table order.
        if (withTable) {
            tables[0] = EnvironmentTable({defaults});
        } else {
            tables.push_back(EnvironmentTable({defaults}));
        }
        EXPECT_EQ(FileBytes(file), EncodeTableFile(tables)) << withTable;
    }
}

TEST(EnvironmentSection, NoDisplayModeIsFatalWithExitCode0) {
    TempFolder dir;
    auto file = WriteWork(dir, WorkContent{});
    // Taken before Open, to show that the fatal path leaves the file untouched: with no mode to
    // choose, no default or corrected text may be written.
    Bytes before = FileBytes(file);
    DisplayModeList none;
    EnvironmentSection environment(none, true);
    auto fatal = environment.Open(file);
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, 0);
    EXPECT_EQ(fatal->message, "このパソコンでは動作することが出来ません");
    EXPECT_EQ(FileBytes(file), before);
}

// The constructor's second argument marks the section of the process. With false, Open must leave
// the applied values at zero, although the work holds a usable mode and the list offers exactly
// that one.
TEST(EnvironmentSection, OnlyTheProcessSectionApplies) {
    TempFolder dir;
    auto file = WriteWork(dir, WithMode(DisplayModeText(640, 480, 16)));
    DisplayModeList modes(std::vector<DisplayMode>{{640, 480, 16}});
    EnvironmentSection other(modes, false);
    other.Open(file);
    EXPECT_EQ(other.applied.lastFrame, 0);
    EXPECT_EQ(other.applied.contentWidth, 0);
}

}  // namespace
}  // namespace velmora::package
