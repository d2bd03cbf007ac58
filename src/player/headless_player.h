#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/media_services.h"
#include "platform/null/fake_clock.h"
#include "platform/null/virtual_display_modes.h"
#include "player/headless_options.h"
#include "player/playback_engine.h"
#include "render/display.h"
#include "render/offscreen_full_screen_target.h"

namespace velmora::player {

// The engine without a window: a virtual display with the given modes, a fake clock and an
// offscreen full screen. Frames are stepped one at a time from the first, as playback would reach
// them, so that everything that depends on the frames before (random movers, media commands,
// sequence origins) is what a viewer would see. The same file and options give the same pixels.
class HeadlessPlayer {
  public:
    struct Options {
        std::vector<ModeSize> modes = DefaultModeList();
        uint32_t seed = 1;                // the random movers' seed (the C library's default)
        std::optional<std::time_t> time;  // the clocks' time at the first frame; none: now
        int32_t desktopBits = 32;
        package::PackageSettings package;  // the program named in messages, the work folder
        // Start playback after the open, so that sounds and movies play through the player's
        // audio output (an export pumps it frame by frame). Without it nothing plays: movies
        // show the picture of each frame's own position, and every frame is the same each time.
        bool playMedia = false;
    };

    // Movies and sounds play through `media` (not owned; it must outlive the player).
    HeadlessPlayer(const Options& options, const media::MediaServices& media);

    PlaybackEngine& Engine() { return engine_; }
    platform::FakeClock& Clock() { return clock_; }
    render::CDisplay& Display() { return display_; }

    // Opens the file as the player would and shows its first frame (or the opened picture).
    OpenOutcome Open(const std::string& path);

    // Presents through a window back surface of this size and zoom instead of the bare canvas.
    TargetResult SetView(int32_t width, int32_t height, double zoom);

    // Plays on to `frame` (the last frame for one past the timeline; a frame not after the
    // current one shows the current one again; a Work's frames before it are evaluated without
    // painting) and returns its picture: the canvas, or the view's back surface. None
    // when nothing could be shown (`result` says why). The frame already shown is not evaluated
    // again: a second evaluation steps the random movers once more, so later frames would depend
    // on which frames were asked for.
    // `result` is the tick's code, as tools report it.
    const render::CSurface* StepTo(int32_t frame, int& result);

    // The picture of the frame shown now.
    const render::CSurface* Picture();

  private:
    TickResult StepToFrame(int32_t frame);
    TickResult ShowCurrent(bool advance);

    Options options_;
    platform::FakeClock clock_;
    platform::VirtualDisplayModes modes_;
    render::COffscreenFullScreenTarget fullScreen_;
    render::CDisplay display_;
    PlaybackEngine engine_;
    int32_t shownFrame_ = -1;  // the frame the picture holds, -1 before the first
    bool withView_ = false;
    Viewport view_;
};

}  // namespace velmora::player
