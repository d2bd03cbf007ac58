#include "player/headless_player.h"

#include <algorithm>
#include <cmath>

#include "player/media_traits.h"

namespace velmora::player {
namespace {

std::vector<platform::ReportedDisplayMode> Reported(const std::vector<ModeSize>& modes) {
    std::vector<platform::ReportedDisplayMode> reported;
    for (const ModeSize& mode : modes) {
        reported.push_back({mode.width, mode.height, mode.bits});
    }
    return reported;
}

}  // namespace

HeadlessPlayer::HeadlessPlayer(const Options& options, const media::MediaServices& media)
    : options_(options),
      modes_(Reported(options.modes)),
      display_(&modes_, &fullScreen_),
      engine_(clock_, media) {
    engine_.SetDisplay(&display_);
    engine_.loadSettings.desktopBits = options.desktopBits;
    engine_.loadSettings.package = options.package;
    // Clocks follow the timeline, not the machine: a frame shows the start time plus the time
    // playback takes to reach it from the first frame, however long rendering it took.
    const int64_t start = options.time ? static_cast<int64_t>(*options.time)
                                       : static_cast<int64_t>(std::time(nullptr));
    engine_.Scene().context.now = [this, start] {
        const PlaybackState& state = engine_.state;
        const double playedMs =
            std::max(0, state.currentFrame - state.firstFrame) * state.msPerFrame;
        return start + static_cast<int64_t>(std::floor(playedMs / 1000.0));
    };
}

OpenOutcome HeadlessPlayer::Open(const std::string& path) {
    engine_.Scene().context.Random().Seed(options_.seed);
    shownFrame_ = -1;
    OpenOutcome outcome = engine_.OpenMedia(path);
    if (!outcome.opened) {
        return outcome;
    }
    if (options_.playMedia) {
        engine_.StartPlayback();
    }
    const TickResult shown = ShowCurrent(false);
    if (!shown.Shown()) {
        outcome.loadResult = shown.Code();
    }
    return outcome;
}

TargetResult HeadlessPlayer::SetView(int32_t width, int32_t height, double zoom) {
    withView_ = true;
    view_ = {0, 0, width, height, zoom};
    return engine_.CreateTargets(width, height, 0);
}

TickResult HeadlessPlayer::ShowCurrent(bool advance) {
    TickResult result = engine_.Tick(nullptr, view_, advance);
    if (result.status == TickStatus::ContentReplaced) {
        // The slideshow changed its picture (and its content size): show it once more.
        result = engine_.Tick(nullptr, view_, false);
    }
    shownFrame_ = result.Shown() ? engine_.state.currentFrame : -1;
    return result;
}

const render::CSurface* HeadlessPlayer::StepTo(int32_t frame, int& result) {
    TickResult shown = StepToFrame(frame);
    result = shown.Code();
    return shown.Shown() ? Picture() : nullptr;
}

TickResult HeadlessPlayer::StepToFrame(int32_t frame) {
    PlaybackState& state = engine_.state;
    if (TraitsOf(engine_.MediaKind()).followsStream) {
        // The stream's position follows the frame; there is no clock to step.
        state.currentFrame = frame;
        return ShowCurrent(false);
    }
    // The clock starts a new pass after the last frame: a later frame would never be reached.
    frame = std::min(frame, state.lastFrame);
    // One frame per tick, and the clock moved on by a frame's time, as a viewer would see it.
    bool oneFramePerTick = state.oneFramePerTick;
    state.oneFramePerTick = true;
    uint32_t step = static_cast<uint32_t>(std::max(1.0, std::trunc(state.msPerFrame)));
    TickResult result;
    if (state.currentFrame >= frame) {
        if (shownFrame_ == state.currentFrame) {
            // Presented again (the view may have changed), not evaluated again.
            engine_.PresentFrame(nullptr, view_);
        } else {
            result = ShowCurrent(false);  // a repaint of the frame shown
        }
    }
    // The frames of a Work before the one asked for are evaluated, not painted: what they leave
    // behind (movers, media commands, visibility) is all the painted frame depends on.
    while (engine_.MediaKind() == loader::MediaKind::Work && state.currentFrame + 1 < frame &&
           result.Shown()) {
        clock_.Advance(step);
        shownFrame_ = -1;
        result = engine_.StepScene(true, false);
    }
    while (state.currentFrame < frame && result.Shown()) {
        clock_.Advance(step);
        result = ShowCurrent(true);
    }
    state.oneFramePerTick = oneFramePerTick;
    return result;
}

const render::CSurface* HeadlessPlayer::Picture() {
    if (withView_) {
        return engine_.Presenter().WindowBack();
    }
    return engine_.Scene().canvas.get();
}

}  // namespace velmora::player
