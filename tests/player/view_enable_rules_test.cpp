/*
 * Checks which commands are available for a given medium, play state and window mode. The answer
 * depends on nothing but the four arguments of PlayerCommandState, so the tests need no player or
 * window. A table covers the stopped player in a window, and single checks then cover playing (1
 * in place of 0) and full screen (true as the last argument).
 */
#include "player/view_enable_rules.h"

#include <gtest/gtest.h>

#include "player/view_commands.h"

namespace velmora::player {
namespace {

using loader::MediaKind;

TEST(ViewEnableRules, EachCommandGroupFollowsTheMediumAndThePlayState) {
    // Columns: None, Work, Picture, Movie, Sound (stopped, window mode).
    struct Row {
        int command;
        bool enabled[5];
    };
    // The order has to match the columns of enabled, since one index k reads both arrays.
    const MediaKind kinds[5] = {MediaKind::None, MediaKind::Work, MediaKind::Picture,
                                MediaKind::Movie, MediaKind::Sound};
    // Sound can be played and stepped but not zoomed, shown full screen or printed. Volume and
    // balance stay available even with no medium, and Stop is off throughout because nothing is
    // playing.
    for (Row row : {Row{command::kZoom100, {false, true, true, true, false}},
                    Row{command::kZoom200, {false, true, true, true, false}},
                    Row{command::kZoom50, {false, true, true, true, false}},
                    Row{command::kReduce, {false, true, true, true, false}},
                    Row{command::kEnlarge, {false, true, true, true, false}},
                    Row{command::kFullScreen, {false, true, true, true, false}},
                    Row{command::kPrint, {false, true, true, true, false}},
                    Row{command::kPrintPreview, {false, true, true, true, false}},
                    Row{command::kBack, {false, true, true, true, true}},
                    Row{command::kNext, {false, true, true, true, true}},
                    Row{command::kPlay, {false, true, true, true, true}},
                    Row{command::kStop, {false, false, false, false, false}},
                    Row{command::kVolumeUp, {true, true, true, true, true}},
                    Row{command::kBalanceLeft, {true, true, true, true, true}}}) {
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(PlayerCommandState(row.command, kinds[k], 0, false).enabled, row.enabled[k])
                << "command " << row.command << " kind " << k;
        }
    }
}

TEST(ViewEnableRules, PlayingSwapsPlayAndStopAndFullScreenBlocksPrinting) {
    EXPECT_FALSE(PlayerCommandState(command::kPlay, MediaKind::Work, 1, false).enabled);
    EXPECT_TRUE(PlayerCommandState(command::kStop, MediaKind::Sound, 1, false).enabled);
    // Stop needs a medium as well as the playing state, so None keeps it disabled.
    EXPECT_FALSE(PlayerCommandState(command::kStop, MediaKind::None, 1, false).enabled);

    EXPECT_FALSE(PlayerCommandState(command::kPrint, MediaKind::Picture, 0, true).enabled);
    EXPECT_FALSE(PlayerCommandState(command::kPrintPreview, MediaKind::Work, 0, true).enabled);
    EXPECT_TRUE(PlayerCommandState(command::kZoom100, MediaKind::Work, 0, true).enabled);

    // The second member follows the full-screen flag while the command itself stays enabled, so
    // the same command can lead back out.
    EXPECT_EQ(PlayerCommandState(command::kFullScreen, MediaKind::Movie, 1, true),
              (CommandState{true, true}));
    EXPECT_EQ(PlayerCommandState(command::kFullScreen, MediaKind::Movie, 1, false),
              (CommandState{true, false}));
}

}  // namespace
}  // namespace velmora::player
