/*
 * Runs CDisplay against a scripted mode list and an offscreen target, so no real screen changes
 * mode. EnterFullScreen switches the target and provides the buffers, Present shows what was
 * drawn, and LeaveFullScreen undoes the switch. When entering fails, the error text is appended to
 * a log in the Japanese code page and a fatal result waits until TakePendingFatal collects it. The
 * error table and the log writer are also called directly, and the fixture gives each test its own
 * folder for the files.
 */
#include "render/display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/cp932.h"

#include "platform/null/virtual_display_modes.h"
#include "render/offscreen_full_screen_target.h"

namespace velmora::render {
namespace {

namespace fs = std::filesystem;
using platform::ReportedDisplayMode;
using platform::VirtualDisplayModes;

// Binary mode keeps the bytes as written, which the code page comparisons rely on. A file that
// cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture running side by side do
        // not delete each other's files.
        folder = fs::temp_directory_path() /
                 ("velmora-display-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left; an old link or pipe would make
        // create_symlink or mkfifo fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Sets the path without creating the file, so a test can tell from its existence whether
        // anything was logged.
        log = folder / kDisplayErrorLog;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    fs::path log;
};

TEST_F(DisplayTest, ModesAreSortedByWidthHeightAndBits) {
    // The two 640 by 480 modes come with the deeper one first, so the depth has to break the tie.
    VirtualDisplayModes modes({{640, 480, 16}, {640, 480, 8}, {320, 240, 32}});
    CDisplay display(&modes, nullptr);
    ASSERT_EQ(display.Modes().Count(), 3u);
    EXPECT_EQ(display.Modes()[0], (DisplayMode{320, 240, 32}));
    EXPECT_EQ(display.Modes()[1], (DisplayMode{640, 480, 8}));
    EXPECT_EQ(display.Modes()[2], (DisplayMode{640, 480, 16}));
    EXPECT_FALSE(display.HasInterface());
}

TEST_F(DisplayTest, OnlyTheFirst128ReportedModesAreListed) {
    std::vector<ReportedDisplayMode> reported;
    for (std::int32_t i = 0; i < 150; ++i) {
        reported.push_back({2000 - i, 100, 32});  // descending: the last 22 would sort first
    }
    // The limit applies before the sort. Reports 0 to 127 have widths 2000 down to 1873 and are
    // kept; sorting first would put 1851 at the front.
    VirtualDisplayModes modes(reported);
    CDisplay display(&modes, nullptr);
    ASSERT_EQ(display.Modes().Count(), 128u);
    EXPECT_EQ(display.Modes()[0].width, 2000 - 127);
    EXPECT_EQ(display.Modes()[127].width, 2000);
}

TEST_F(DisplayTest, FullScreenGivesClearedBuffersOfTheMode) {
    VirtualDisplayModes modes({{320, 240, 32}});
    COffscreenFullScreenTarget target({{320, 240, 32}});
    CDisplay display(&modes, &target);
    display.SetErrorLog(log);
    // The second round enters again with the same display, so leaving must have put everything
    // back. It asks for no back buffer, and the drawing then goes straight to the front one.
    for (const bool withBack : {true, false}) {
        ASSERT_EQ(display.EnterFullScreen(320, 240, 32, withBack), 0);
        EXPECT_TRUE(target.Exclusive());
        ASSERT_NE(display.Front(), nullptr);
        EXPECT_EQ(display.Front()->Width(), 320);
        EXPECT_EQ(display.Front()->GetPixel(319, 239), 0u);
        EXPECT_EQ(display.Back() != nullptr, withBack);
        CSurface* drawn = withBack ? display.Back() : display.Front();
        drawn->FillColour(0x00ABCDEF);
        display.Present();
        EXPECT_EQ(target.Shown().at(320 * 240 - 1), 0x00ABCDEFu);
        display.LeaveFullScreen();
        EXPECT_FALSE(target.Exclusive());
        EXPECT_EQ(display.Front(), nullptr);
        EXPECT_EQ(target.CurrentMode(), DisplayMode{});
    }
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(display.TakePendingFatal());
}

TEST_F(DisplayTest, LeavingWithoutEnteringDoesNothing) {
    COffscreenFullScreenTarget target;
    CDisplay display(nullptr, &target);
    // Exclusive mode is set here behind the display's back. LeaveFullScreen may undo only what
    // EnterFullScreen did, so it must leave this alone.
    target.SetCooperativeLevel(true);
    display.LeaveFullScreen();
    EXPECT_TRUE(target.Exclusive());  // untouched
}

TEST_F(DisplayTest, AFailedModeSwitchIsLoggedAndEndsTheApplication) {
    {
        // The inner scope closes the stream, so the line is in the file before the display appends
        // to it.
        std::ofstream earlier(log, std::ios::binary);
        earlier << "earlier line\n";
    }
    COffscreenFullScreenTarget target({{640, 480, 32}});
    CDisplay display(nullptr, &target);
    display.SetErrorLog(log);
    EXPECT_EQ(display.EnterFullScreen(800, 600, 32, false), display_error::kUnsupportedMode);
    EXPECT_EQ(display.Front(), nullptr);
    EXPECT_EQ(ReadText(log),
              "earlier line\n" + base::Utf8ToCp932("ＤｉｒｅｃｔＸエラー:DDERR_UNSUPPORTEDMODE\n"));
    const auto fatal = display.TakePendingFatal();
    ASSERT_TRUE(fatal);
    EXPECT_NE(fatal->exitCode, 0);
    EXPECT_NE(fatal->message.find("DDERR_UNSUPPORTEDMODE"), std::string::npos);
    // Taking the fatal result clears it, so one failure is reported once.
    EXPECT_FALSE(display.TakePendingFatal());

    // Without a target there is nothing to switch, which is an error of its own and equally fatal.
    CDisplay without(nullptr, nullptr);
    without.SetErrorLog(log);
    EXPECT_EQ(without.EnterFullScreen(640, 480, 32, false), display_error::kNotInitialized);
    EXPECT_TRUE(without.TakePendingFatal());
}

TEST_F(DisplayTest, ErrorTextsAndTheLogLine) {
    EXPECT_EQ(DisplayErrorCount(), 126u);
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    // Codes are written unsigned because the high bit is set in many of them, and are cast for the
    // call. An unknown code becomes "$" and at least four hex digits, so 7 gives $0007 while
    // 0x88760001 keeps all eight. The tabs after two of the names are part of the text.
    const Case cases[] = {
        {0, "DD_OK = ＯＫ！"},
        {0x88760005u, "DDERR_ALREADYINITIALIZED = オブジェクトはすでに初期化されている！"},
        {0x8876000Au,
         "DDERR_CANNOTATTACHSURFACE = 要求されたサーフェースにはサーフェースをアタッチ出来ない！"},
        {0x88760014u,
         "DDERR_CANNOTDETACHSURFACE = 要求されたサーフェースにはサーフェースをデタッチ出来ない！"},
        {0x8876024Bu,
         "DDERR_WRONGMODE = "
         "異なったモードで作られたため、\nこのサーフェスはリストアすることが出来ない！"},
        {0x80004005u, "DDERR_GENERIC"},
        {0x8007000Eu, "DDERR_OUTOFMEMORY"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},
        {0x887602A8u, "DDERR_NOTPAGELOCKED"},
        {0x8876030Du, "D3DRMERR_BADOBJECT"},
        {0x8876030Fu, "D3DRMERR_BADALLOC\t"},
        {0x88760324u, "D3DRMERR_BOXNOTSET\t"},
        {0x88760325u, "D3DRMERR_BADPMDATA"},
        {0x1234u, "$1234  未定義のエラーです！"},
        {0x7u, "$0007  未定義のエラーです！"},
        {0x88760001u, "$88760001  未定義のエラーです！"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplayErrorText(static_cast<std::int32_t>(c.code)), c.text)
            << std::hex << c.code;
    }
    // Code 0 is no failure and returns nothing to end the application with, yet it still adds its
    // line to the log, as the comparison below expects.
    EXPECT_FALSE(ReportDisplayError(0, log));
    EXPECT_TRUE(ReportDisplayError(0x1234, log));
    // Written in the Japanese code page: "Ｄ" is 82 63 there, "エ" 83 47.
    const std::string written = ReadText(log);
    EXPECT_EQ(written,
              base::Utf8ToCp932("ＤｉｒｅｃｔＸエラー:DD_OK = ＯＫ！\nＤｉｒｅｃｔＸエラー:$1234 "
                                " 未定義のエラーです！\n"));
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written.substr(0, 2), "\x82\x63");
    EXPECT_NE(written.find("\x83\x47"), std::string::npos);
    // A log that cannot be opened is skipped; the failure still ends the application.
    EXPECT_TRUE(ReportDisplayError(0x1234, folder / "missing" / "log.txt"));
}

// The log is appended to only as a regular file: a link planted at its name is not followed, and
// a pipe there is neither waited for nor written. The failure is reported all the same.
TEST_F(DisplayTest, TheLogIsNeverWrittenThroughALinkOrIntoAPipe) {
    const fs::path victim = folder / "victim.txt";
    std::ofstream(victim, std::ios::binary) << "precious";
    fs::create_symlink(victim, folder / "linked.txt");
    ASSERT_EQ(mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
    // A reader on the pipe, so that a plain open for writing would succeed and write into it.
    const int reader = ::open((folder / "pipe.txt").c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the open return although no writer exists; a blocking one would wait for it
    // here.
    ASSERT_GE(reader, 0);
    for (const char* name : {"linked.txt", "pipe.txt"}) {
        SCOPED_TRACE(name);
        const auto fatal = ReportDisplayError(0x1234, folder / name);
        ASSERT_TRUE(fatal);
        EXPECT_NE(fatal->message.find("$1234"), std::string::npos);
    }
    char byte = 0;
    // With nothing written, read gives 0 when no writer is open or -1 when it would have to wait,
    // and both pass.
    EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the pipe
    ::close(reader);
    EXPECT_EQ(ReadText(victim), "precious");
    // The link must still be a link: replacing it with a regular log file would leave the victim
    // intact but fail here.
    EXPECT_TRUE(fs::is_symlink(folder / "linked.txt"));
}

}  // namespace
}  // namespace velmora::render
