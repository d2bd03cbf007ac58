/*
 * Checks the order in which a folder's Works are played and the choice of the default folder. The
 * playlist tests fill a temporary folder first and build the playlist afterwards, then draw from
 * it with Next and remove failing Works with DropLast, which acts on the Work drawn last. The
 * folder test changes XDG_DATA_HOME and HOME for the whole process and puts them back at its end.
 */
#include "saver/work_playlist.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>

namespace velmora::app::screensaver {
namespace {

class WorkPlaylistTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmora-playlist-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Its content is no real Work: the tests here depend on names only.
    void Touch(const std::string& name) { std::ofstream(folder / name) << "x"; }

    std::filesystem::path folder;
};

TEST_F(WorkPlaylistTest, ShowsEveryWorkOnceARoundWithoutRepeatingAcrossRounds) {
    for (const char* name : {"a.spv", "b.scr", "c.sav", "d.spv", "notes.txt", "e.SPV"}) {
        Touch(name);
    }
    // A folder with a fitting name must not be listed. Together with notes.txt and the upper-case
    // e.SPV, that leaves four of the seven entries.
    std::filesystem::create_directory(folder / "folder.spv");
    for (uint32_t seed : {1u, 2u, 77u, 12345u}) {
        WorkPlaylist playlist(folder, seed);
        ASSERT_EQ(playlist.Size(), 4u);
        // Kept across the rounds, so the comparison also covers the step from the last Work of one
        // round to the first of the next. It starts empty, which differs from any Work.
        std::filesystem::path previous;
        for (int round = 0; round < 5; ++round) {
            std::set<std::string> seen;
            for (int i = 0; i < 4; ++i) {
                const std::filesystem::path next = playlist.Next();
                EXPECT_NE(next, previous) << "seed " << seed << " round " << round;
                seen.insert(next.filename().string());
                previous = next;
            }
            // Four draws that fill a set of four names prove that none came twice within the
            // round.
            EXPECT_EQ(seen, (std::set<std::string>{"a.spv", "b.scr", "c.sav", "d.spv"}));
        }
    }
}

TEST_F(WorkPlaylistTest, DropsWorksThatFailUntilNoneIsLeft) {
    Touch("a.spv");
    Touch("b.spv");
    Touch("c.spv");
    WorkPlaylist playlist(folder, 5);
    const std::filesystem::path bad = playlist.Next();
    playlist.DropLast();
    // Without a Next in between, a second drop changes nothing: three Works become two, not one.
    playlist.DropLast();  // once is enough
    EXPECT_EQ(playlist.Size(), 2u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NE(playlist.Next(), bad);
    }
    // Draws and drops one of the two that are left, so the size falls to one.
    playlist.Next();
    playlist.DropLast();
    const std::filesystem::path last = playlist.Next();
    EXPECT_EQ(playlist.Next(), last);  // one Work left: it repeats
    playlist.DropLast();
    EXPECT_TRUE(playlist.Empty());
    // An empty list hands out an empty path, which a caller can test for.
    EXPECT_EQ(playlist.Next(), std::filesystem::path());
}

TEST_F(WorkPlaylistTest, AGivenWorkIsTheWholeListAndAnEmptyFolderNone) {
    Touch("only.scr");
    WorkPlaylist one(folder / "only.scr", 1);
    EXPECT_EQ(one.Size(), 1u);
    EXPECT_EQ(one.Next(), folder / "only.scr");
    EXPECT_EQ(one.Next(), folder / "only.scr");

    std::filesystem::create_directory(folder / "empty");
    EXPECT_TRUE(WorkPlaylist(folder / "empty", 1).Empty());
    EXPECT_TRUE(WorkPlaylist("", 1).Empty());
}

TEST(DefaultWorksFolder, PrefersTheSettingsThenTheDataFolderThenHome) {
    struct Case {
        const char* setting;
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    // The setting wins; then comes XDG_DATA_HOME, but only if it is absolute ("relative" is passed
    // over), then HOME. With none of them the result is an empty path.
    const Case cases[] = {
        {"/srv/works", "/d", "/h", "/srv/works"},
        {"", "/d", "/h", "/d/velmora/works"},
        {"", "relative", "/h", "/h/.local/share/velmora/works"},
        {"", nullptr, "/h", "/h/.local/share/velmora/works"},
        {"", nullptr, nullptr, ""},
    };
    const char* savedData = getenv("XDG_DATA_HOME");
    const char* savedHome = getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned; afterwards the two
    // pointers serve only to tell unset from set.
    const std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
    for (const Case& c : cases) {
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(DefaultWorksFolder(c.setting), std::filesystem::path(c.expected));
    }
    savedData ? setenv("XDG_DATA_HOME", data.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
}  // namespace velmora::app::screensaver
