/*
 * Tests file times, the private work folder and the list of temporary files against the real file
 * system. Every test works in a fresh folder under /tmp, which is removed afterwards. The list
 * keeps its names in a file, one path per line, so the tests read that file directly or open it
 * through a second object. Two tests change state of the whole process, the environment and the
 * working folder, and undo that before they check results.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/file_time.h"
#include "base/temp_file_list.h"
#include "base/work_folder.h"

namespace velmora::base {
namespace {

namespace fs = std::filesystem;

class FileFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/velmora-base-test-XXXXXX";
        // mkdtemp writes the generated name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        root_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(root_); }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root_;
};

TEST_F(FileFolderTest, ModificationTimeInWholeSeconds) {
    fs::path file = root_ / "a.spv";
    EXPECT_FALSE(FileModifiedSeconds(file).has_value());
    Write(file, "x");
    ASSERT_TRUE(SetFileModifiedSeconds(file, 1000000007));
    EXPECT_EQ(FileModifiedSeconds(file), 1000000007);
    EXPECT_FALSE(SetFileModifiedSeconds(root_ / "missing", 1));
}

TEST_F(FileFolderTest, PrivateFolderIsCreatedClosedAndChecked) {
    auto made = EnsurePrivateFolder(root_ / "work");
    ASSERT_TRUE(made.has_value());
    struct stat info {};
    ASSERT_EQ(stat((root_ / "work").c_str(), &info), 0);
    // The mask leaves only the permission bits; st_mode also carries the file type, which for a
    // folder makes the whole value 040700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder opened to others is closed again.
    chmod((root_ / "work").c_str(), 0777);
    ASSERT_TRUE(EnsurePrivateFolder(root_ / "work").has_value());
    ASSERT_EQ(stat((root_ / "work").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A link planted where the folder should be, and a plain file, are refused.
    fs::create_directory(root_ / "elsewhere");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "link");
    EXPECT_FALSE(EnsurePrivateFolder(root_ / "link").has_value());
    Write(root_ / "file", "");
    EXPECT_FALSE(EnsurePrivateFolder(root_ / "file").has_value());
}

TEST_F(FileFolderTest, WorkFolderFollowsTheEnvironment) {
    setenv("VELMORA_WORK_DIR", (root_ / "override").c_str(), 1);
    auto folder = PrivateWorkFolder();
    // Unset ahead of the first assertion: a failing ASSERT leaves the test at once, and the
    // override would leak into later tests.
    unsetenv("VELMORA_WORK_DIR");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, root_ / "override");
    EXPECT_TRUE(fs::is_directory(root_ / "override"));
}

TEST_F(FileFolderTest, TempFileListPurgesAndKeepsWhatCannotBeDeleted) {
    fs::path copy = root_ / "copy.tmp";
    fs::path stuck = root_ / "stuck" / "file.tmp";
    fs::create_directory(root_ / "stuck");
    Write(copy, "data");
    Write(stuck, "data");
    {
        // Ending the list object is not a purge: the names stay in the file, from which the second
        // list below takes them up.
        TempFileList list;
        ASSERT_TRUE(list.Open(root_));
        EXPECT_EQ(list.FilePath(), root_ / "Quillondef.fil");
        list.AddTempFile(copy);
        list.AddTempFile(root_ / "never-written.tmp");
        list.AddTempFile(stuck);
    }
    EXPECT_EQ(Read(root_ / "Quillondef.fil"), copy.string() + "\n" +
                                                  (root_ / "never-written.tmp").string() + "\n" +
                                                  stuck.string() + "\n");
    chmod((root_ / "stuck").c_str(), 0500);  // the file in it cannot be deleted
    TempFileList list;
    ASSERT_TRUE(list.Open(root_));
    list.PurgeTempFiles();
    // Write permission comes back before the checks, since remove_all in TearDown could not empty
    // the folder without it and would throw.
    chmod((root_ / "stuck").c_str(), 0700);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(list.IsOpen());
    if (geteuid() != 0) {  // root may delete anything
        EXPECT_TRUE(fs::exists(stuck));
        // Of the three listed names one remains: copy.tmp was deleted, never-written.tmp has
        // nothing to delete, and only the stuck file is kept for a later purge.
        EXPECT_EQ(Read(root_ / "Quillondef.fil"), stuck.string() + "\n");
    }
}

// A name relative to a working folder that was removed cannot be made whole: it is left out of
// the list, and nothing is raised.
TEST_F(FileFolderTest, ANameWithoutAWholePathIsNotListed) {
    TempFileList list;
    ASSERT_TRUE(list.Open(root_));
    list.AddTempFile(root_ / "kept.tmp");
    const fs::path gone = root_ / "gone";
    fs::create_directory(gone);
    const fs::path before = fs::current_path();
    ASSERT_EQ(chdir(gone.c_str()), 0);
    fs::remove(gone);
    list.AddTempFile("lost.tmp");
    ASSERT_EQ(chdir(before.c_str()), 0);
    const std::string listed = Read(list.FilePath());
    // Finding kept.tmp proves that the list was being written, so the absence of lost.tmp is not
    // just an empty file.
    EXPECT_NE(listed.find((root_ / "kept.tmp").string()), std::string::npos) << listed;
    EXPECT_EQ(listed.find("lost.tmp"), std::string::npos) << listed;
}

TEST_F(FileFolderTest, ASecondHolderUsesTheNextName) {
    TempFileList first;
    TempFileList second;
    ASSERT_TRUE(first.Open(root_));
    ASSERT_TRUE(second.Open(root_));
    EXPECT_EQ(second.FilePath(), root_ / "Quillondef.filt");
    first.Close();
    // The plain name is free again once its holder closes, even though the second list is still
    // open under the longer one.
    TempFileList third;
    ASSERT_TRUE(third.Open(root_));
    EXPECT_EQ(third.FilePath(), root_ / "Quillondef.fil");
    // Without a list, registering and purging do nothing.
    TempFileList closed;
    closed.AddTempFile(root_ / "x");
    closed.PurgeTempFiles();
    EXPECT_FALSE(closed.IsOpen());
}

}  // namespace
}  // namespace velmora::base
