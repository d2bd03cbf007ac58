/*
 * Feeds argument lists, and the text of XSCREENSAVER_WINDOW where one is given, to
 * ParseSaverOptions and checks the window, switches and works that come out. A refused line is
 * recognised by a non-empty error, so the accepting tests check that it is empty. ParseWindowId is
 * also tested directly for the forms of number it takes.
 */
#include "saver/saver_options.h"

#include <gtest/gtest.h>

namespace velmora::app::screensaver {
namespace {

using Kind = platform::X11WindowRequest::Kind;

struct WindowCase {
    std::vector<std::string> arguments;
    const char* saverWindow;
    Kind kind;
    // Compared only when the kind is Foreign; the 0 in the other rows is a filler.
    unsigned long id;
};

TEST(SaverOptions, PicksTheWindowTheWayScreenSaverProgramsDo) {
    // The rows fix an order of precedence: an explicit window id beats the variable, the variable
    // beats -root, and -window yields an own window even when the variable is set. With
    // "-window-id 0x2a -root" and the variable at 0x99, the result is window 42. A variable that
    // is zero or not a number counts as absent and is no error.
    const WindowCase cases[] = {
        {{}, nullptr, Kind::Own, 0},
        {{}, "0x3a00007", Kind::Foreign, 0x3a00007},  // a daemon that passes only the variable
        {{"-root"}, nullptr, Kind::Root, 0},
        {{"--root"}, nullptr, Kind::Root, 0},
        {{"-root"}, "0x1234", Kind::Foreign, 0x1234},  // the daemon's window for this monitor
        {{"-window-id", "0x2a", "-root"}, "0x99", Kind::Foreign, 42},
        {{"-root", "--window-id", "42"}, nullptr, Kind::Foreign, 42},
        {{"-window"}, "0x5", Kind::Own, 0},
        {{"-window", "-window-id", "7"}, nullptr, Kind::Foreign, 7},
        {{"-root"}, "not a window", Kind::Root, 0},
        {{}, "0", Kind::Own, 0},
    };
    for (const WindowCase& c : cases) {
        const SaverOptions options = ParseSaverOptions(c.arguments, c.saverWindow);
        std::string shown;
        for (const std::string& a : c.arguments) {
            shown += a + " ";
        }
        // The null check is needed because adding a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(shown + "with XSCREENSAVER_WINDOW=" + (c.saverWindow ? c.saverWindow : "-"));
        EXPECT_EQ(options.error, "");
        EXPECT_EQ(options.window.kind, c.kind);
        if (c.kind == Kind::Foreign) {
            EXPECT_EQ(options.window.windowId, c.id);
        }
    }
}

// Switches are written with one dash or two, and -display and --dir each take the next word as
// their value. A word without a dash names the Work itself, as in the second line.
TEST(SaverOptions, ReadsTheOtherSwitchesAndTheWorks) {
    SaverOptions options = ParseSaverOptions(
        {"-display", ":3", "-fps", "--sound", "--dir", "/srv/works", "-root"}, nullptr);
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.displayName, ":3");
    EXPECT_TRUE(options.showFps);
    EXPECT_TRUE(options.sound);
    EXPECT_EQ(options.works, "/srv/works");

    options = ParseSaverOptions({"-root", "/home/u/night.spv"}, nullptr);
    EXPECT_EQ(options.error, "");
    EXPECT_FALSE(options.sound);
    EXPECT_FALSE(options.showFps);
    EXPECT_EQ(options.works, "/home/u/night.spv");
}

TEST(SaverOptions, RefusesAnUnusableCommandLine) {
    // Covers a switch whose value is missing, an id that is zero or malformed, an unknown switch,
    // and works given twice, be it as two files or as a folder and a file.
    const std::vector<std::vector<std::string>> cases = {
        {"-window-id"},       {"-window-id", "0"}, {"-window-id", "zz"},
        {"-window-id", "-1"}, {"-display"},        {"--dir"},
        {"-delay", "10"},     {"a.spv", "b.spv"},  {"--dir", "/w", "a.spv"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        EXPECT_NE(ParseSaverOptions(arguments, nullptr).error, "");
    }
}

TEST(SaverOptions, ReadsWindowIdsInHexAndDecimal) {
    const std::pair<const char*, unsigned long> good[] = {
        {"0x1A", 26}, {"0X1a", 26}, {"26", 26}, {"0x3a00007", 0x3a00007}};
    for (const auto& [text, value] : good) {
        unsigned long id = 0;
        EXPECT_TRUE(ParseWindowId(text, id)) << text;
        EXPECT_EQ(id, value) << text;
    }
    // The whole text must be a number: no blanks, sign or trailing letters. The last entry has 26
    // digits and exceeds even a 64-bit unsigned long.
    for (const char* text :
         {"", "0", "0x", "0x0", "12abc", "-1", " 12", "+5", "99999999999999999999999999"}) {
        // The 99 shows that a refused text leaves the caller's variable untouched.
        unsigned long id = 99;
        EXPECT_FALSE(ParseWindowId(text, id)) << text;
        EXPECT_EQ(id, 99u) << text;
    }
}

}  // namespace
}  // namespace velmora::app::screensaver
