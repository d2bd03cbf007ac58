#include "saver/saver_player.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

#include "loader/media_kind.h"
#include "media/media_services.h"
#include "platform/audio_output.h"
#include "platform/linux/steady_clock.h"
#include "platform/linux/x11_window_target.h"
#include "player/headless_options.h"
#include "player/playback_engine.h"
#include "player/presentation_layout.h"
#include "render/display_mode_list.h"
#include "render/surface.h"
#include "saver/environment_audio.h"
#include "saver/frame_rate_overlay.h"
#include "saver/stop_signal.h"
#include "saver/work_playlist.h"

namespace velmora::app::screensaver {

namespace {

enum class PassEnd { Stopped, WindowGone, Finished, Failed };

class SaverRun {
  public:
    SaverRun(const SaverOptions& options, platform::X11WindowTarget& target,
             const media::MediaServices& media)
        : options_(options), target_(target), engine_(clock_, media) {
        for (const player::ModeSize& mode : player::DefaultModeList()) {
            modes_.Add({mode.width, mode.height, mode.bits});
        }
        modes_.Sort();
        engine_.loadSettings.modes = &modes_;
        engine_.Presenter().SetScaling(options.scaling);
        AttachFrameBuffer();
    }

    // Plays the Work at `path` for one pass, or for ever with `loop`.
    PassEnd Play(const std::filesystem::path& path, bool loop) {
        // A damaged package is reported under its own name.
        engine_.loadSettings.package.programPath = path;
        const player::OpenOutcome opened = engine_.OpenMedia(path.string());
        if (!opened.opened || engine_.MediaKind() != loader::MediaKind::Work ||
            engine_.Scene().items.empty()) {
            std::fprintf(stderr, "velmora: %s cannot be played%s%s\n", path.c_str(),
                         opened.message.empty() ? "" : ": ", opened.message.c_str());
            engine_.CloseMedia();
            return PassEnd::Failed;
        }
        engine_.state.loop = loop;
        engine_.StartPlayback();
        const PassEnd end = RunFrames();
        engine_.CloseMedia();
        return end;
    }

    // Nothing can be played: a black window until the end.
    PassEnd ShowBlack() {
        for (;;) {
            FillBlack();
            if (!target_.Present()) {
                return PassEnd::WindowGone;
            }
            if (const std::optional<PassEnd> end = WaitUntil(clock_.TickCount() + 250)) {
                return *end;
            }
        }
    }

  private:
    void AttachFrameBuffer() {
        front_.ReleaseSurface();
        front_.Attach(target_.Pixels(), {target_.Width(), target_.Height(), target_.Pitch(), 32});
        // A new buffer: the next frame clears it, whatever size the canvas is drawn at.
        engine_.Presenter().UseFullScreen(&front_, nullptr);
    }

    void FillBlack() {
        for (int32_t y = 0; y < front_.Height(); ++y) {
            std::fill_n(front_.Row(y), front_.Width(), 0u);
        }
    }

    // Waits for the time of the next frame, following resizes meanwhile; the end of the run when
    // a stop or the end of the window comes first.
    std::optional<PassEnd> WaitUntil(uint32_t due) {
        for (;;) {
            if (StopRequested()) {
                return PassEnd::Stopped;
            }
            const platform::X11WindowEvents events = target_.HandleEvents();
            if (events == platform::X11WindowEvents::Closed) {
                return PassEnd::WindowGone;
            }
            if (events == platform::X11WindowEvents::Resized) {
                AttachFrameBuffer();
            }
            const auto remaining = static_cast<int32_t>(due - clock_.TickCount());
            if (remaining <= 0) {
                return std::nullopt;
            }
            target_.WaitForEvents(remaining);
        }
    }

    PassEnd RunFrames() {
        // The period of the desktop player's frame timer; the frame clock itself follows the
        // real time elapsed, so a late frame skips frames instead of slowing the Work down.
        const auto period = static_cast<uint32_t>(std::max(1.0, engine_.state.msPerFrame));
        uint32_t due = clock_.TickCount();
        for (bool first = true;; first = false) {
            if (const std::optional<PassEnd> end = WaitUntil(due)) {
                return *end;
            }
            const player::PlaybackState& state = engine_.state;
            // As large as the window allows, keeping the proportions: a Work made for a 640 x 480
            // screen so fills a monitor, as it filled the screen it was made for, and a small
            // preview window still shows all of it.
            const double zoom =
                player::FullScreenZoom(options_.scaling, front_.Width(), front_.Height(),
                                       state.contentWidth, state.contentHeight);
            const player::Viewport window{0, 0, front_.Width(), front_.Height(), zoom};
            if (!engine_.Tick(nullptr, window, true).Shown()) {
                // Nothing could be drawn: on the first frame the Work is unusable, later the
                // next Work takes over.
                return first ? PassEnd::Failed : PassEnd::Finished;
            }
            if (options_.showFps) {
                meter_.Frame(clock_.TickCount());
                DrawOverlayText(front_, FrameRateText(meter_.Rate()));
            }
            if (!target_.Present()) {
                return PassEnd::WindowGone;
            }
            if (state.endReached) {
                return PassEnd::Finished;
            }
            due += period;
            const uint32_t now = clock_.TickCount();
            if (static_cast<int32_t>(due - now) < 0) {
                due = now;
            }
        }
    }

    const SaverOptions& options_;
    platform::X11WindowTarget& target_;
    platform::SteadyClock clock_;
    render::DisplayModeList modes_;
    player::PlaybackEngine engine_;
    render::CSurface front_;
    FrameRateMeter meter_;
};

}  // namespace

int PlayScreenSaver(const SaverOptions& options, const std::filesystem::path& works,
                    const std::filesystem::path& fallback) {
    // Silent unless asked for sound: the output the environment names is not even opened.
    const media::OwnedMediaServices media(options.sound ? OpenEnvironmentAudioOutput()
                                                        : platform::OpenAudioOutput("null"));
    auto opened = platform::X11WindowTarget::Open(options.displayName, options.window);
    if (!opened) {
        std::fprintf(stderr, "velmora: %s\n", opened.error().c_str());
        return 1;
    }
    std::unique_ptr<platform::X11WindowTarget> target = std::move(opened).value();

    SaverRun run(options, *target, media.services);
    WorkPlaylist playlist(
        works, static_cast<uint32_t>(std::time(nullptr)) ^ static_cast<uint32_t>(getpid()));
    bool fallbackFailed = fallback.empty();
    for (;;) {
        PassEnd end;
        if (!playlist.Empty()) {
            // One Work loops; several take turns after each full pass.
            end = run.Play(playlist.Next(), playlist.Size() == 1);
            if (end == PassEnd::Failed) {
                playlist.DropLast();
            }
        } else if (!fallbackFailed) {
            end = run.Play(fallback, true);
            fallbackFailed = end == PassEnd::Failed;
        } else {
            end = run.ShowBlack();
        }
        if (end == PassEnd::Stopped || end == PassEnd::WindowGone) {
            return 0;
        }
    }
}

std::filesystem::path FindDemoWork() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    const std::filesystem::path folder = program.parent_path();
    // Installed: bin/velmora and share/velmora/demo.spv; built: src/app/velmora and data/.
    for (const std::filesystem::path& candidate : {folder / ".." / "share" / "velmora" / "demo.spv",
                                                   folder / ".." / ".." / "data" / "demo.spv"}) {
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate.lexically_normal();
        }
    }
    return {};
}

}  // namespace velmora::app::screensaver
