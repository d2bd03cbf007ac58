/*
 * Checks how Windows and POSIX paths are cut into drive, folder, base name and extension, and that
 * lower-casing leaves double-byte characters whole. The folder keeps its last separator and the
 * extension its dot, so joining the parts gives the input back.
 */
#include "base/path.h"

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

TEST(Path, SplitsWindowsPaths) {
    struct Case {
        std::string_view path, drive, folder, baseName, extension;
    } cases[] = {
        {"C:\\Works\\pic.bmp", "C:", "\\Works\\", "pic", ".bmp"},
        {"c:/a/b/name.tar.gz", "c:", "/a/b/", "name.tar", ".gz"},
        {"name", "", "", "name", ""},
        {"dir.v2\\noext", "", "dir.v2\\", "noext", ""},
        {"D:file.SCR", "D:", "", "file", ".SCR"},
        // 表 is 0x95 0x5C in cp932: its second byte is not a separator.
        {"C:\\\x95\\.bmp", "C:", "\\", "\x95\\", ".bmp"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Only a dot after the last separator starts an extension: in "dir.v2\\noext" it belongs
        // to the folder. Of several dots the last one counts.
        PathParts parts = SplitWindowsPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.baseName, c.baseName) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
        EXPECT_EQ(parts.Join(), c.path);
    }
}

TEST(Path, SplitsPosixPaths) {
    PathParts parts = SplitPosixPath("/home/u/my\\work.spv");
    EXPECT_EQ(parts.drive, "");
    EXPECT_EQ(parts.folder, "/home/u/");
    EXPECT_EQ(parts.baseName, "my\\work");
    EXPECT_EQ(parts.extension, ".spv");
    // In a POSIX path a colon and a backslash are ordinary characters of a name.
    EXPECT_EQ(SplitPosixPath("C:x").drive, "");
}

TEST(Path, FoldsAsciiOnly) {
    EXPECT_EQ(FoldAsciiLower(".SCR"), ".scr");
    // The trail byte 0x41 ('A') of a double-byte character stays.
    EXPECT_EQ(FoldAsciiLower("\x83\x41X"), "\x83\x41x");
}

}  // namespace
}  // namespace velmora::base
