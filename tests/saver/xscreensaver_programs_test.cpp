#include "saver/xscreensaver_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "../base/fifo_release.h"

namespace velmora::app::screensaver {
namespace {

// A ~/.xscreensaver as the daemon's settings program writes one (shortened).
const std::string kSample =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for u on Fri Dec 18 17:00:00 2026.\n"
    "\n"
    "timeout:\t\t0:10:00\n"
    "mode:\t\trandom\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
    "  GL: \t\t\t\tsuperquadrics -root\t\t\t    \\n\\\n"
    "-\t\t\t\tdemon -root\t\t\t\t    \\n\\\n"
    "\t\t\t\txjack -root\t\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

std::string WithoutLine(const std::string& text, const std::string& word) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.find(word) == std::string::npos) {
            out += line + "\n";
        }
    }
    if (!text.empty() && text.back() != '\n' && !out.empty()) {
        out.pop_back();
    }
    return out;
}

int CountLines(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++n;
    }
    return n;
}

TEST(XScreenSaverPrograms, AddsOneLineOnceAndLeavesTheRestAsItWas) {
    const std::string once = AddProgramsEntry(kSample, kSaverCommand);
    EXPECT_EQ(CountLines(once, "velmora --screensaver"), 1);
    EXPECT_EQ(WithoutLine(once, "velmora"), kSample);
    // The entry is the last program, written as the ones above it, before the blank line that
    // ends the list.
    EXPECT_NE(once.find("\t\t\t\txjack -root\t\t\t\t    \\n\\\n"
                        "\t\t\t\tvelmora --screensaver -root\t\\n\\\n\n\npointerHysteresis"),
              std::string::npos)
        << once;
    EXPECT_EQ(AddProgramsEntry(once, kSaverCommand), once);
}

TEST(XScreenSaverPrograms, FitsEveryShapeOfTheProgramsList) {
    const std::string entry = "\t\t\t\tvelmora --screensaver -root";
    const std::pair<std::string, std::string> cases[] = {
        // No file yet, or no list in it: a list of one program at the end.
        {"", "programs:\t\\\n" + entry + "\t\\n\\\n\n"},
        {"timeout: 0:05:00", "timeout: 0:05:00\nprograms:\t\\\n" + entry + "\t\\n\\\n\n"},
        // The whole list on the resource's line, with or without a program.
        {"programs: maze -root\nmode: one\n",
         "programs: maze -root\t\\n\\\n" + entry + "\nmode: one\n"},
        {"programs:\nmode: one\n", "programs:\t\\\n" + entry + "\nmode: one\n"},
        {"programs:", "programs:\t\\\n" + entry + "\n"},
        // The last program ends the list on a line of its own, with or without its separator.
        {"programs: \\\n  maze \\n\\\n  xjack \\n\nmode: one\n",
         "programs: \\\n  maze \\n\\\n  xjack \\n\\\n" + entry + "\t\\n\nmode: one\n"},
        {"programs: \\\n  maze \\n\\\n  xjack",
         "programs: \\\n  maze \\n\\\n  xjack\t\\n\\\n" + entry + "\n"},
        // A list whose first line is its last byte.
        {"*programs: \\", "*programs: \\\n" + entry + "\t\\n\\\n"},
        // Already there, also switched off by the user or with other switches: unchanged.
        {"programs: \\\n  velmora --screensaver -root \\n\\\n\n",
         "programs: \\\n  velmora --screensaver -root \\n\\\n\n"},
        {"programs: \\\n  maze \\n\\\n-  velmora --screensaver -root \\n\\\n\n",
         "programs: \\\n  maze \\n\\\n-  velmora --screensaver -root \\n\\\n\n"},
        {"programs: velmora --screensaver --dir /w -root\n",
         "programs: velmora --screensaver --dir /w -root\n"},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        EXPECT_EQ(AddProgramsEntry(before, kSaverCommand), after);
        EXPECT_EQ(AddProgramsEntry(after, kSaverCommand), after);
    }
    // A "velmora" entry after the end of the list does not count as listed.
    const std::string outside = "programs: maze\n\nnote: velmora --screensaver\n";
    EXPECT_EQ(CountLines(AddProgramsEntry(outside, kSaverCommand), "velmora --screensaver"), 2);
}

// The programs of the list in their order, as the daemon numbers them: the resource's lines
// joined where they end in a backslash, cut at each "\n", blank pieces dropped.
std::vector<std::string> ProgramsOf(const std::string& text) {
    const size_t start = text.find("programs:");
    std::string value;
    std::istringstream in(text.substr(start + 9));
    for (std::string line; std::getline(in, line);) {
        const bool continued = !line.empty() && line.back() == '\\';
        value += continued ? line.substr(0, line.size() - 1) : line;
        if (!continued) {
            break;
        }
    }
    std::vector<std::string> programs;
    for (size_t from = 0; from <= value.size();) {
        size_t cut = value.find("\\n", from);
        std::string piece =
            value.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        if (piece.find_first_not_of(" \t") != std::string::npos) {
            programs.push_back(piece.substr(piece.find_first_not_of(" \t")));
        }
        if (cut == std::string::npos) {
            break;
        }
        from = cut + 2;
    }
    return programs;
}

TEST(XScreenSaverPrograms, TheProgramTheUserSelectedStaysSelected) {
    // "selected:" is the number of the chosen program in the list, counted from 0.
    const std::string chosen = "selected:\t2\n" + kSample;
    const std::vector<std::string> before = ProgramsOf(chosen);
    ASSERT_EQ(before.size(), 4u);
    const std::string installed = AddProgramsEntry(chosen, kSaverCommand);
    const std::vector<std::string> after = ProgramsOf(installed);
    ASSERT_EQ(after.size(), 5u) << installed;
    EXPECT_EQ(after[2], before[2]);
    EXPECT_NE(after[2].find("demon -root"), std::string::npos);
    EXPECT_EQ(after[4].rfind("velmora --screensaver", 0), 0u) << after[4];
    EXPECT_NE(installed.find("selected:\t2\n"), std::string::npos);
}

class XScreenSaverFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-saver-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path folder;
};

TEST_F(XScreenSaverFile, InstallingTwiceListsVelmoraOnceAndKeepsTheFile) {
    const auto file = folder / ".xscreensaver";
    Write(file, kSample);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    const auto first = InstallProgramsEntry(file);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, ProgramsEntry::Added);
    const std::string once = Read(file);
    const auto second = InstallProgramsEntry(file);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, ProgramsEntry::AlreadyListed);
    EXPECT_EQ(Read(file), once);
    EXPECT_EQ(CountLines(once, "velmora --screensaver"), 1);
    EXPECT_EQ(WithoutLine(once, "velmora"), kSample);

    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(XScreenSaverFile, CreatesAMissingFileAndWritesThroughALink) {
    const auto file = folder / ".xscreensaver";
    const auto created = InstallProgramsEntry(file);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(*created, ProgramsEntry::Added);
    EXPECT_EQ(Read(file), AddProgramsEntry("", kSaverCommand));

    const auto real = folder / "dotfiles-xscreensaver";
    std::filesystem::rename(file, real);
    Write(real, kSample);
    std::filesystem::create_symlink(real, file);
    const auto linked = InstallProgramsEntry(file);
    ASSERT_TRUE(linked) << linked.error();
    EXPECT_EQ(*linked, ProgramsEntry::Added);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(Read(real), AddProgramsEntry(kSample, kSaverCommand));
}

TEST_F(XScreenSaverFile, ReportsAFileThatCannotBeWritten) {
    // A link to a file of a file system where nothing can be created, not even by root.
    const auto linked = folder / ".xscreensaver";
    std::filesystem::create_symlink("/proc/version", linked);
    const std::string before = Read("/proc/version");
    const auto refused = InstallProgramsEntry(linked);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("/proc/version"), std::string::npos) << refused.error();
    EXPECT_EQ(Read("/proc/version"), before);

    if (geteuid() != 0) {  // root writes into read-only folders
        const auto locked = folder / "locked";
        std::filesystem::create_directory(locked);
        Write(locked / ".xscreensaver", kSample);
        ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
        const auto locked_out = InstallProgramsEntry(locked / ".xscreensaver");
        ASSERT_FALSE(locked_out);
        EXPECT_NE(locked_out.error(), "");
        EXPECT_EQ(Read(locked / ".xscreensaver"), kSample);
        chmod(locked.c_str(), 0700);
    }
}

// A pipe or a device where the settings file should be is refused with its reason: read, one
// would block the installation for ever and the other fill the memory.
TEST_F(XScreenSaverFile, RefusesAPipeOrADeviceInThePlaceOfTheFile) {
    const auto pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::filesystem::path file;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", pipe, "pipe"},
        {"a link to /dev/zero", folder / "zero-link", "is a device"},
    };
    std::filesystem::create_symlink("/dev/zero", folder / "zero-link");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<base::Expected<ProgramsEntry>> installed;
        EXPECT_TRUE(velmora::testing::ReturnsWithoutAWriter(
            pipe, [&] { installed = InstallProgramsEntry(c.file); }));
        ASSERT_TRUE(installed.has_value());
        ASSERT_FALSE(*installed);
        EXPECT_NE(installed->error().find(c.reason), std::string::npos) << installed->error();
    }
    // Nothing was written beside either of them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
}  // namespace velmora::app::screensaver
