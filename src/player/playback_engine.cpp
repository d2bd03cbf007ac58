/*
 * Turns an opened medium into frames and keeps its playback state in step. OpenMedia closes the
 * old medium and loads the new scene. Tick then runs StepScene, which picks a frame, evaluates the
 * tracks, draws them on the canvas and applies their media commands, and afterwards the canvas
 * goes to the presenter. CreateTargets and ReleaseTargets set up and drop the surfaces the
 * presenter uses. The media kind steers how tracks are started, stopped and unloaded, so it has to
 * match the scene that is loaded.
 */
#include "player/playback_engine.h"

#include "base/path.h"
#include "package/pe_version_info.h"
#include "player/classify_media_kind.h"
#include "player/frame_clock.h"
#include "player/media_traits.h"

namespace velmora::player {

using loader::MediaKind;

namespace {

// "Quillonで作成された ｽｸﾘｰﾝ ｾｰﾊﾞ でないと開けません。"
constexpr const char* kNotAWorkMessage = "Quillonで作成された ｽｸﾘｰﾝ ｾｰﾊﾞ でないと開けません。";

// Extra time a playing stream gets beyond its remaining length to reach its end, so that a stream
// that stalls cannot hold the end of a pass for ever.
constexpr double kPlayOutSlackMs = 1000.0;

}  // namespace

PlaybackEngine::PlaybackEngine(platform::Clock& clock, const media::MediaServices& media)
    : clock_(clock) {
    scene_.context.media = &media;
}

PlaybackEngine::~PlaybackEngine() {
    UnloadMedia();
}

OpenOutcome PlaybackEngine::OpenMedia(const std::string& path) {
    OpenOutcome outcome;
    // Has to run before the path and kind change: stopping and unloading both choose their steps
    // by the kind of the medium being closed.
    CloseMedia();
    currentMediaPath_ = path;
    base::PathParts parts = base::SplitPosixPath(path);
    // Set before the package check, so that a refused file leaves no kind behind and Tick returns
    // early.
    mediaKind_ = MediaKind::None;
    if (parts.extension == ".scr" && !package::IsWorkPackage(path)) {
        outcome.message = kNotAWorkMessage;
        return outcome;
    }
    mediaKind_ = ClassifyMediaKind(parts.extension);
    loader::LoadOutcome load = LoadCurrentMedia();
    outcome.loadResult = load.code;
    outcome.message = std::move(load.message);
    outcome.fatal = std::move(load.fatal);
    if (!load.Loaded()) {
        CloseMedia();
        return outcome;
    }
    outcome.opened = true;
    return outcome;
}

loader::LoadOutcome PlaybackEngine::LoadCurrentMedia() {
    return loader::LoadMedia(mediaKind_, currentMediaPath_, state, scene_, loadSettings);
}

// Stops before unloading because StopPlayback still walks the scene's tracks.
void PlaybackEngine::CloseMedia() {
    StopPlayback();
    state.currentFrame = state.firstFrame;
    ResetClock(false);
    UnloadMedia();
}

TickResult PlaybackEngine::Tick(render::CDrawContext* target, const Viewport& view, bool advance) {
    if (mediaKind_ == MediaKind::None) {
        return {};
    }
    const TickResult stepped = StepScene(advance);
    if (stepped.Shown() && TraitsOf(mediaKind_).presents) {
        PresentFrame(target, view);
    }
    return stepped;
}

TickResult PlaybackEngine::StepScene(bool advance, bool paint) {
    if (advance) {
        state.currentFrame = AdvanceClock(state.currentFrame);
    }
    // Happens before the frame is chosen, so a painting step that ends without a frame has already
    // wiped the previous picture.
    if (scene_.canvas && paint) {
        scene_.canvas->FillColour(0);
    }
    const SceneFrame frame = ChooseSceneFrame(advance);
    if (!frame.result.Shown()) {
        return frame.result;
    }
    scene::CKeyTrack::EvaluateTracks(scene_.tracks, frame.number, frame.restartAllowed);
    if (scene_.canvas && paint) {
        DrawScene(frame);
    }
    // Also reached without a canvas or with painting off, so the commands of a frame that is
    // passed over still take effect.
    scene::CKeyTrack::ApplyMediaCommands(scene_.tracks);
    return scene_.canvas ? TickResult{} : TickResult{TickStatus::NoCanvas};
}

PlaybackEngine::SceneFrame PlaybackEngine::ChooseSceneFrame(bool advance) {
    SceneFrame frame;
    frame.number = state.currentFrame;
    switch (mediaKind_) {
        case MediaKind::Work:
            if (!scene_.background) {
                frame.result = {TickStatus::NothingToShow};
                break;
            }
            // Only the number drawn is raised to 1; `state.currentFrame` keeps its value, even if
            // that is 0.
            frame.number = std::max(frame.number, 1);
            frame.background = true;
            break;
        case MediaKind::Picture: {
            loader::LoadOutcome shown = loader::ShowPicture(state, scene_, loadSettings);
            if (shown.fatal) {
                pendingFatal_ = shown.fatal;
            }
            frame.result = TickResult::FromPictureStep(shown.code);
            // Restarts the measurement from now, so the time this step took is not counted as
            // playing time by the next advance.
            if (!frame.result.Shown()) {
                state.lastTick = clock_.TickCount();
            }
            // The tracks are evaluated at frame 1 whichever picture of the list is showing.
            frame.number = 1;
            break;
        }
        case MediaKind::Movie:
        case MediaKind::Sound:
            frame.restartAllowed = false;
            if (advance) {
                if (scene_.tracks.empty()) {
                    frame.result = {TickStatus::NothingToShow};
                    break;
                }
                // The stream's position replaces the frame the clock arrived at. It counts from 0
                // and the timeline from 1, so position 41 becomes frame 42; -1 means no position,
                // and the clock's frame stands.
                const int32_t m = scene_.tracks.front()->MediaFrame();
                frame.number = m == -1 ? state.currentFrame : m + 1;
                // Reaching the last frame already wraps: with `lastFrame` 42, position 41 goes
                // back to `firstFrame`. The stream is at its end by then, so the pass is finished
                // without waiting.
                if (frame.number >= state.lastFrame) {
                    frame.number = state.firstFrame;
                    FinishPass(false);
                }
                state.currentFrame = frame.number;
            }
            break;
        case MediaKind::None:
            break;
    }
    return frame;
}

// Needs a canvas, and a background when the frame asks for one. The background goes first so the
// tracks lie over it. The tracks get half the content size, such as 320 and 240 for 640 by 480,
// and scale 1.0, because zoom is applied only at presentation.
void PlaybackEngine::DrawScene(const SceneFrame& frame) {
    if (frame.background) {
        scene_.background->DrawFrame(frame.number, *scene_.canvas, 0, 0, 1.0);
    }
    scene::CKeyTrack::DrawTracks(*scene_.canvas, scene_.tracks, state.contentWidth / 2,
                                 state.contentHeight / 2, 1.0);
}

// Returns the new frame without storing it; the caller does that. A finished pass is closed here,
// before the tracks are evaluated for the returned frame.
int32_t PlaybackEngine::AdvanceClock(int32_t frame) {
    ClockStep step = AdvanceFrameClock(state, frame, clock_.TickCount());
    if (step.passFinished) {
        FinishPass(step.waitForMedia);
    }
    return step.frame;
}

void PlaybackEngine::FinishPass(bool wait) {
    if (wait && TraitsOf(mediaKind_).followsStream && !scene_.tracks.empty()) {
        const scene::CKeyTrack& first = *scene_.tracks.front();
        int32_t m = first.MediaFrame();
        // With position 90, `lastFrame` 100 and 40 ms a frame, the budget is 10 * 40 + 1000 = 1400
        // ms. It is worked out once, so a stalled stream cannot extend it.
        double budget =
            (state.lastFrame - static_cast<double>(m)) * state.msPerFrame + kPlayOutSlackMs;
        // Blocks the caller. `waited` counts sleeps of 1 ms rather than measured time, so the loop
        // also ends with a clock whose Sleep returns at once. A position of 0 or below ends it
        // too.
        for (double waited = 0; m > 0 && m + 1 < state.lastFrame && waited < budget; ++waited) {
            clock_.Sleep(1);
            m = first.MediaFrame();
        }
    }
    loader::FinishTracks(scene_, state);
}

void PlaybackEngine::PresentFrame(render::CDrawContext* target, const Viewport& view) {
    if (!scene_.canvas) {
        return;
    }
    presenter_.PresentFrame(*scene_.canvas, target, view);
    if (!presenter_.HasWindowTarget() && presenter_.HasFullScreenTarget() && display_) {
        display_->Present();
    }
}

void PlaybackEngine::SetDisplay(render::CDisplay* display) {
    display_ = display;
    // Kept in step with `display_`, so that loads never use the modes of a display that was
    // replaced or removed.
    loadSettings.modes = display ? &display->Modes() : nullptr;
}

void PlaybackEngine::SetScreenSize(int32_t width, int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

void PlaybackEngine::ReleaseTargets() {
    // The presenter lets go first, because in full screen it works on surfaces that belong to the
    // display.
    presenter_.Release();
    if (display_) {
        display_->LeaveFullScreen();
    }
}

TargetResult PlaybackEngine::CreateTargets(int32_t width, int32_t height, int32_t depth) {
    ReleaseTargets();
    int32_t bits = depth > 0 ? depth : loadSettings.desktopBits;
    // One bad side replaces both: 800 by 0 gives a 1 by 1 surface, so a collapsed view still gets
    // a valid size.
    if (width <= 0 || height <= 0) {
        width = 1;
        height = 1;
    }
    if (!state.fullScreen) {
        if (!presenter_.CreateWindowTarget(width, height, bits)) {
            return {TargetStatus::NoBackSurface};
        }
        return {};
    }
    if (!display_) {
        return {TargetStatus::NoDisplay};
    }
    int32_t code = 0;
    switch (TraitsOf(mediaKind_).fullScreen) {
        case FullScreenForm::OwnMode:
            code = display_->EnterFullScreen(state.contentWidth, state.contentHeight,
                                             state.colourBits, false);
            break;
        case FullScreenForm::ScreenSize:
            // Each side falls back to the requested size on its own while no screen size has been
            // set.
            code = display_->EnterFullScreen(screenWidth_ > 0 ? screenWidth_ : width,
                                             screenHeight_ > 0 ? screenHeight_ : height,
                                             loadSettings.desktopBits, true);
            break;
        case FullScreenForm::None:
            return {};
    }
    if (code == 0) {
        presenter_.UseFullScreen(display_->Front(), display_->Back());
    } else if (auto fatal = display_->TakePendingFatal()) {
        pendingFatal_ = std::move(fatal);
    }
    return TargetResult::FromDisplay(code);
}

std::optional<base::Fatal> PlaybackEngine::TakePendingFatal() {
    std::optional<base::Fatal> fatal = std::move(pendingFatal_);
    // Moving from an optional leaves it holding a moved-from value, so without the reset the next
    // call would hand over a second, hollow fatal.
    pendingFatal_.reset();
    return fatal;
}

void PlaybackEngine::StartPlayback() {
    state.playState = 1;
    if (TraitsOf(mediaKind_).timed) {
        for (const auto& track : scene_.tracks) {
            track->SetRunning(true);
        }
    }
    // Forgets the old tick count, so the time spent stopped does not count; the current frame is
    // kept and playback resumes there.
    ResetClock(false);
    state.endReached = false;
}

void PlaybackEngine::StopPlayback() {
    state.playState = 0;
    const bool timed = TraitsOf(mediaKind_).timed;
    if (timed) {
        for (const auto& track : scene_.tracks) {
            track->SetRunning(false);
        }
    }
    ResetClock(false);
    if (timed) {
        scene::CKeyTrack::ResetAllTracks(scene_.tracks);
        // Repeated after the reset so that the tracks end up stopped whatever state the reset put
        // them in.
        for (const auto& track : scene_.tracks) {
            track->SetRunning(false);
        }
    }
}

// Leaves `state.fraction` alone, and the frame too unless `rewind` is set.
void PlaybackEngine::ResetClock(bool rewind) {
    state.lastTick = 0;
    if (rewind) {
        state.currentFrame = state.firstFrame;
    }
}

// Keeps `mediaKind_`, so a second call, such as the destructor's after CloseMedia, goes through
// the same steps on an empty scene.
void PlaybackEngine::UnloadMedia() {
    if (mediaKind_ == MediaKind::None) {
        return;
    }
    scene_.DeleteItemsAndTracks();
    scene_.canvas.reset();
    scene_.background.reset();
    if (mediaKind_ == MediaKind::Picture) {
        scene_.pictureList.clear();
    }
}

}  // namespace velmora::player
