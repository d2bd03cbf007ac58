/*
 * Checks two parts of the path code: ResolveWindowsPath, which turns a stored Windows path into a
 * file on this system, and MatchWindowsPattern, which compares a name with a wildcard pattern. The
 * fixture builds a small tree on disk with one mapped drive, one Wine drive link and one folder
 * for the Work, then points the options at them. Resolution needs that real tree because the
 * expected results carry the letter case found on disk. The pattern test works on strings alone
 * and needs no fixture.
 */
#include "base/windows_path.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/cp932.h"

namespace velmora::base {
namespace {

namespace fs = std::filesystem;

class WindowsPath : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("velmora-winpath-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name can repeat from run to run, so leftovers of a run that ended before
        // TearDown are cleared first.
        fs::remove_all(root);
        fs::create_directories(root / "drive_c" / "Works" / "Pictures");
        fs::create_directories(root / "drive_d");
        fs::create_directories(root / "work");
        fs::create_directories(root / "wine");
        Touch(root / "drive_c" / "Works" / "Pictures" / "Sky.BMP");
        Touch(root / "drive_c" / "Works" / "画像.bmp");
        Touch(root / "drive_d" / "tune.wav");
        Touch(root / "work" / "beside.jpg");
        Touch(root / "work" / "local.png");
        // The link itself is named "d:", and expected paths keep it: the result is
        // wine/d:/tune.wav, not drive_d/tune.wav.
        fs::create_directory_symlink(root / "drive_d", root / "wine" / "d:");
        options.drives['C'] = root / "drive_c";
        options.wineDosDevices = root / "wine";
        options.besideFolder = root / "work";
    }
    void TearDown() override { fs::remove_all(root); }
    static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

    fs::path root;
    WindowsPathOptions options;
};

TEST_F(WindowsPath, ResolvesStoredPaths) {
    struct Case {
        std::string stored;  // cp932
        std::optional<fs::path> expected;
    };
    // Paths compare by spelling, so "SKY.bmp" passes only if the result says "Sky.BMP". E: is
    // neither mapped nor linked, so only its last part, Beside.JPG, is looked up in work; none.bmp
    // is in neither place and gives no value.
    const Case cases[] = {
        {"C:\\Works\\Pictures\\Sky.BMP", root / "drive_c/Works/Pictures/Sky.BMP"},
        {"c:\\works\\pictures\\sky.bmp", root / "drive_c/Works/Pictures/Sky.BMP"},
        {"C:/Works/Pictures/../Pictures/SKY.bmp", root / "drive_c/Works/Pictures/Sky.BMP"},
        {Utf8ToCp932("C:\\Works\\画像.BMP"), root / "drive_c/Works/画像.bmp"},
        {"D:\\TUNE.WAV", root / "wine/d:/tune.wav"},                  // through Wine's drive
        {"E:\\Elsewhere\\Beside.JPG", root / "work/beside.jpg"},      // found beside the Work
        {"\\\\server\\share\\beside.jpg", root / "work/beside.jpg"},  // UNC: beside only
        {"local.png", root / "work/local.png"},                       // relative to the Work
        {"C:\\Works\\Pictures", root / "drive_c/Works/Pictures"},     // a folder
        {"C:\\Works\\none.bmp", std::nullopt},
        {"Z:\\", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto found = ResolveWindowsPath(c.stored, options);
        EXPECT_EQ(found, c.expected) << Cp932ToUtf8(c.stored);
    }
}

TEST_F(WindowsPath, DriveSettingComesBeforeWineAndWineCanBeTurnedOff) {
    options.drives['D'] = root / "drive_c";
    EXPECT_EQ(ResolveWindowsPath("D:\\Works\\Pictures\\sky.bmp", options),
              root / "drive_c/Works/Pictures/Sky.BMP");
    // The mapped folder has no tune.wav, so the search goes on to the Wine link.
    EXPECT_EQ(ResolveWindowsPath("D:\\tune.wav", options), root / "wine/d:/tune.wav");
    options.useWineDrives = false;
    EXPECT_EQ(ResolveWindowsPath("D:\\tune.wav", options), std::nullopt);
}

TEST(WindowsPattern, MatchesLikeTheAuthoringPlatform) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A '?' takes one character, not one byte: 空 is three bytes in UTF-8. Eight '?' need eight
    // characters before the "!", so seven letters fail. A name cut inside a character still
    // matches '*'.
    const Case cases[] = {
        {"*.bmp", "a1.BMP", true},
        {"*.bmp", "a1.jpg", false},
        {"*.*", "noextension", true},
        {"a?.bmp", "a1.bmp", true},
        {"a?.bmp", "a10.bmp", false},
        {"?.bmp", "空.bmp", true},
        {"pic*", "PICTURE.gif", true},
        {"*1*", "x21y", true},
        {"*", "", true},
        {"abc", "abd", false},
        // Many wildcards against a long name: linear, not a search of every split.
        {"*?*?*?*?*?*?*?*?!.bmp",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.bmp", false},
        {"*?*?*?*?*?*?*?*?!.bmp", "aaaaaaaaaaaaaaaaaaaaaaa!.BMP", true},
        {"*?*?*?*?*?*?*?*?!.bmp", "aaaaaaa!.bmp", false},
        {"*a*b*", "xaybz", true},
        {"*a*b", "xabxa", false},
        {"*?", "x\xe3", true},
        {"*", "x\xe3\x81", true},
        {"*x", "\xe3x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchWindowsPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace velmora::base
