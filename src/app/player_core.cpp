#include "app/player_core.h"

#include "app/full_screen_dlg.h"
#include "app/window_full_screen_target.h"
#include "platform/linux/steady_clock.h"
#include "platform/linux/xrandr_display_modes.h"
#include "platform/null/virtual_display_modes.h"
#include "player/headless_options.h"
#include "render/display.h"
#include "render/display_depth.h"

namespace velmora::app {

namespace {

// The screen's modes; where the screen has no RandR (or there is no X display at all, as on the
// offscreen platform) the usual sizes stand in, so that Works still find their mode.
std::unique_ptr<platform::DisplayModeSource> OpenModeSource() {
    if (auto xrandr = platform::XRandRDisplayModes::Open("")) {
        if (!xrandr->EnumDisplayModes().empty()) {
            return xrandr;
        }
    }
    std::vector<platform::ReportedDisplayMode> modes;
    for (const player::ModeSize& mode : player::DefaultModeList()) {
        modes.push_back({mode.width, mode.height, mode.bits});
    }
    return std::make_unique<platform::VirtualDisplayModes>(std::move(modes));
}

}  // namespace

struct PlayerCore::Services {
    Services() : modes(OpenModeSource()), display(modes.get(), &target), engine(clock) {
        engine.SetDisplay(&display);
        engine.loadSettings.desktopBits = render::DisplayBitsPerPixel();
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

PlayerCore::PlayerCore() : services_(std::make_unique<Services>()) {}
PlayerCore::~PlayerCore() = default;

player::PlaybackState& PlayerCore::State() {
    return services_->engine.state;
}
loader::MediaKind PlayerCore::Kind() const {
    return services_->engine.MediaKind();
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
    return services_->engine.OpenMedia(path);
}

loader::LoadOutcome PlayerCore::LoadMedia() {
    return services_->engine.LoadCurrentMedia();
}

void PlayerCore::CloseMedia() {
    services_->engine.CloseMedia();
}

int PlayerCore::Tick(render::CDrawContext* target, int originX, int originY, int viewWidth,
                     int viewHeight, double zoom, bool advance) {
    return services_->engine.Tick(target, originX, originY, viewWidth, viewHeight, zoom, advance);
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

int PlayerCore::CreateTargets(int width, int height, CFullScreenDlg* fullScreen) {
    services_->target.SetWindow(fullScreen);
    return services_->engine.CreateTargets(width, height);
}

std::string PlayerCore::FirstItemName() const {
    const auto& items = services_->engine.Scene().items;
    return items.empty() || !items.front() ? std::string() : items.front()->name;
}

std::optional<base::Fatal> PlayerCore::TakePendingFatal() {
    return services_->engine.TakePendingFatal();
}

}  // namespace velmora::app
