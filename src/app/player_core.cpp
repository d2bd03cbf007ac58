#include "app/player_core.h"

#include "app/full_screen_dlg.h"
#include "app/window_full_screen_target.h"
#include "platform/linux/steady_clock.h"
#include "platform/null/virtual_display_modes.h"
#include "player/headless_options.h"
#include "render/display.h"

namespace velmora::app {

namespace {

// The modes a Work chooses from. The monitor's resolution is never switched (full screen scales
// the mode's buffer onto the screen), so the monitor's own modes would only make a Work pick a
// size it was not made for: a 640 x 480 Work on a screen that offers nothing but 1600 x 1000
// would get a 1600 x 1000 canvas with the Work in its corner. The usual sizes give every Work
// its authored mode, as the screen saver does.
std::unique_ptr<platform::DisplayModeSource> OpenModeSource() {
    std::vector<platform::ReportedDisplayMode> modes;
    for (const player::ModeSize& mode : player::DefaultModeList()) {
        modes.push_back({mode.width, mode.height, mode.bits});
    }
    return std::make_unique<platform::VirtualDisplayModes>(std::move(modes));
}

}  // namespace

struct PlayerCore::Services {
    explicit Services(const media::MediaServices& media)
        : modes(OpenModeSource()), display(modes.get(), &target), engine(clock, media) {
        engine.SetDisplay(&display);
    }
    ~Services() {
        engine.ReleaseTargets();
        engine.UnloadMedia();
    }

    platform::SteadyClock clock;
    std::unique_ptr<platform::DisplayModeSource> modes;
    WindowFullScreenTarget target;
    render::CDisplay display;
    player::PlaybackEngine engine;
};

PlayerCore::PlayerCore(const media::MediaServices& media)
    : services_(std::make_unique<Services>(media)) {}
PlayerCore::~PlayerCore() = default;

player::PlaybackState& PlayerCore::State() {
    return services_->engine.state;
}
loader::MediaKind PlayerCore::Kind() const {
    return opened_ ? services_->engine.MediaKind() : loader::MediaKind::None;
}
player::PlaybackEngine& PlayerCore::Engine() {
    return services_->engine;
}

void PlayerCore::SetIncludeSubfolders(bool on) {
    services_->engine.loadSettings.withSubfolders = on;
}

void PlayerCore::SetScreenSize(int width, int height) {
    services_->engine.SetScreenSize(width, height);
}

player::OpenOutcome PlayerCore::OpenMedia(const std::string& path) {
    // A damaged package is reported under the name of the file the user opened.
    services_->engine.loadSettings.package.programPath = path;
    player::PlaybackEngine& engine = services_->engine;
    player::OpenOutcome outcome = engine.OpenMedia(path);
    if (outcome.opened && engine.MediaKind() == loader::MediaKind::Picture) {
        // The slideshow reads its pictures when it first shows one: a folder whose pictures
        // are all unreadable is found out here, while the open can still fail, instead of
        // leaving the window with nothing to draw.
        const player::TickResult shown = engine.StepScene(false);
        if (!shown.Shown() && shown.status != player::TickStatus::ContentReplaced) {
            engine.CloseMedia();
            outcome.opened = false;
            outcome.loadResult = shown.Code();
            if (auto fatal = engine.TakePendingFatal()) {
                outcome.fatal = std::move(fatal);
            }
        }
    }
    opened_ = outcome.opened;
    return outcome;
}

loader::LoadOutcome PlayerCore::LoadMedia() {
    return services_->engine.LoadCurrentMedia();
}

void PlayerCore::CloseMedia() {
    services_->engine.CloseMedia();
}

player::TickResult PlayerCore::Tick(render::CDrawContext* target, const player::Viewport& view,
                                    bool advance) {
    return services_->engine.Tick(target, view, advance);
}

void PlayerCore::StartPlayback() {
    services_->engine.StartPlayback();
}
void PlayerCore::StopPlayback() {
    services_->engine.StopPlayback();
}
void PlayerCore::UnloadMedia() {
    services_->engine.UnloadMedia();
}

void PlayerCore::ReleaseTargets() {
    services_->engine.ReleaseTargets();
}

player::TargetResult PlayerCore::CreateTargets(int width, int height, CFullScreenDlg* fullScreen) {
    services_->target.SetWindow(fullScreen);
    return services_->engine.CreateTargets(width, height);
}

std::string PlayerCore::FirstItemName() const {
    const auto& items = services_->engine.Scene().items;
    return items.empty() || !items.front() ? std::string() : items.front()->Name();
}

std::optional<base::Fatal> PlayerCore::TakePendingFatal() {
    return services_->engine.TakePendingFatal();
}

}  // namespace velmora::app
