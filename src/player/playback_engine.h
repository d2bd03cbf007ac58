#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "loader/load_media.h"
#include "loader/media_kind.h"
#include "loader/scene.h"
#include "media/media_services.h"
#include "platform/clock.h"
#include "player/frame_presenter.h"
#include "player/playback_state.h"
#include "player/tick_result.h"
#include "render/display.h"
#include "render/draw_context.h"

namespace velmora::player {

// The result of OpenMedia: whether the new medium is loaded, the load's code, the message to
// show (UTF-8, may be empty) and a fatal condition that must end the program.
struct OpenOutcome {
    bool opened = false;
    int loadResult = 0;
    std::string message;
    std::optional<base::Fatal> fatal;
};

// The playback engine: it owns the playback state, the loaded scene and the presentation targets
// and turns the scene into frames. It needs no window: the view drives it with Tick (advance on
// a timer, repaint without) and hands in the drawing context to copy the frame to. Time comes
// from the clock it is given, so a fake clock steps frames deterministically; movies and sounds
// play through the media services it is given (both not owned; they must outlive the engine).
class PlaybackEngine {
  public:
    PlaybackEngine(platform::Clock& clock, const media::MediaServices& media);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // The one playback record: the view and the control bar read and write it directly.
    PlaybackState state;
    // What the loads need (display modes, desktop depth, subfolder setting, package settings).
    loader::LoadSettings loadSettings;

    loader::MediaKind MediaKind() const { return mediaKind_; }
    const std::string& CurrentMediaPath() const { return currentMediaPath_; }
    loader::Scene& Scene() { return scene_; }
    const loader::Scene& Scene() const { return scene_; }
    FramePresenter& Presenter() { return presenter_; }

    // The document open without its window steps: closes the current medium, classifies the
    // path, refuses a .scr that carries no Work, loads. A failed load closes the medium again.
    OpenOutcome OpenMedia(const std::string& path);
    // Stop, rewind, clear the clock and unload; the kind stays.
    void CloseMedia();

    // One step of the scene followed by presentation. After ContentReplaced the caller lays out
    // for the new picture and ticks again; nothing is presented unless the step showed a frame.
    // `advance` moves the clock on (a timer tick); without it the current frame is shown again
    // (a repaint).
    TickResult Tick(render::CDrawContext* target, const Viewport& view, bool advance);
    // Without `paint` the frame is evaluated (tracks, random movers, media commands) but the canvas
    // is left as it was: a frame passed over on the way to another costs no compositing, and the
    // frame painted after it is the one a step-through painting every frame gives.
    TickResult StepScene(bool advance, bool paint = true);
    int32_t AdvanceClock(int32_t frame);
    // Brings every track to the end of the timeline and resets it for the next pass; with `wait`
    // a playing movie or sound is first let play out its last frames.
    void FinishPass(bool wait);
    void PresentFrame(render::CDrawContext* target, const Viewport& view);

    void StartPlayback();
    void StopPlayback();
    void ResetClock(bool rewind);
    void UnloadMedia();

    // The display whose modes Works choose from and whose full screen the engine draws into (not
    // owned; it must outlive the engine). Without one no load succeeds: there is no mode.
    void SetDisplay(render::CDisplay* display);
    render::CDisplay* Display() const { return display_; }
    // The desktop's size, at which pictures and movies fill the full screen.
    void SetScreenSize(int32_t width, int32_t height);

    // The presentation targets: a window back surface of the given size and depth (0: the
    // desktop's, `loadSettings.desktopBits`), or, while `state.fullScreen`, the full-screen display
    // (a Work in its own mode without a back surface; pictures and movies at the screen size with
    // one; a sound needs none).
    TargetResult CreateTargets(int32_t width, int32_t height, int32_t depth = 0);
    void ReleaseTargets();

    // The outcome of a load that ran outside OpenMedia (a full-screen switch reloads the Work).
    loader::LoadOutcome LoadCurrentMedia();

    // A fatal condition met during a tick or a target change (a picture step, a failed full
    // screen), handed over once.
    std::optional<base::Fatal> TakePendingFatal();

  private:
    // The frame a scene step shows, or why it shows none.
    struct SceneFrame {
        TickResult result;
        int32_t number = 0;
        bool restartAllowed = true;  // a frame before the evaluated one starts the tracks again
        bool background = false;     // the Work's background lies under the tracks
    };
    SceneFrame ChooseSceneFrame(bool advance);
    void DrawScene(const SceneFrame& frame);

    platform::Clock& clock_;
    render::CDisplay* display_ = nullptr;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    loader::MediaKind mediaKind_ = loader::MediaKind::None;
    std::string currentMediaPath_;
    loader::Scene scene_;
    FramePresenter presenter_;
    std::optional<base::Fatal> pendingFatal_;
};

}  // namespace velmora::player
