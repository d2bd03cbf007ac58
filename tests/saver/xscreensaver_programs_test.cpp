#include "app/screensaver/xscreensaver_programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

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
    // The entry is the first program, and the list still continues into the old ones.
    EXPECT_NE(
        once.find("programs:\t\t\t\t\t\t\t      \\\n\t\t\t\tvelmora --screensaver -root\t\\n\\\n"
                  "\t\t\t\tmaze -root"),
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
    bool changed = false;
    std::string message;
    ASSERT_TRUE(InstallProgramsEntry(file, changed, message)) << message;
    EXPECT_TRUE(changed);
    const std::string once = Read(file);
    ASSERT_TRUE(InstallProgramsEntry(file, changed, message)) << message;
    EXPECT_FALSE(changed);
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
    bool changed = false;
    std::string message;
    ASSERT_TRUE(InstallProgramsEntry(file, changed, message)) << message;
    EXPECT_TRUE(changed);
    EXPECT_EQ(Read(file), AddProgramsEntry("", kSaverCommand));

    const auto real = folder / "dotfiles-xscreensaver";
    std::filesystem::rename(file, real);
    Write(real, kSample);
    std::filesystem::create_symlink(real, file);
    ASSERT_TRUE(InstallProgramsEntry(file, changed, message)) << message;
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(Read(real), AddProgramsEntry(kSample, kSaverCommand));
}

TEST_F(XScreenSaverFile, ReportsAFileThatCannotBeWritten) {
    bool changed = true;
    std::string message;
    // A link to a file of a file system where nothing can be created, not even by root.
    const auto linked = folder / ".xscreensaver";
    std::filesystem::create_symlink("/proc/version", linked);
    const std::string before = Read("/proc/version");
    EXPECT_FALSE(InstallProgramsEntry(linked, changed, message));
    EXPECT_FALSE(changed);
    EXPECT_NE(message.find("/proc/version"), std::string::npos) << message;
    EXPECT_EQ(Read("/proc/version"), before);

    if (geteuid() != 0) {  // root writes into read-only folders
        const auto locked = folder / "locked";
        std::filesystem::create_directory(locked);
        Write(locked / ".xscreensaver", kSample);
        ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
        changed = true;
        message.clear();
        EXPECT_FALSE(InstallProgramsEntry(locked / ".xscreensaver", changed, message));
        EXPECT_FALSE(changed);
        EXPECT_NE(message, "");
        EXPECT_EQ(Read(locked / ".xscreensaver"), kSample);
        chmod(locked.c_str(), 0700);
    }
}

}  // namespace
}  // namespace velmora::app::screensaver
