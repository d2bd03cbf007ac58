#include "app/player_core.h"

#include "app/full_screen_dlg.h"
#include "player/frame_presenter.h"

namespace velmora::app {

struct PlayerCore::Engine {
    player::PlaybackState state;
    loader::MediaKind kind = loader::MediaKind::None;
    player::FramePresenter presenter;
    bool includeSubfolders = true;
    std::string message;
};

PlayerCore::PlayerCore() : engine_(std::make_unique<Engine>()) {}
PlayerCore::~PlayerCore() = default;

player::PlaybackState& PlayerCore::State() {
    return engine_->state;
}
loader::MediaKind PlayerCore::Kind() const {
    return engine_->kind;
}
void PlayerCore::SetKind(loader::MediaKind kind) {
    engine_->kind = kind;
}
void PlayerCore::SetIncludeSubfolders(bool on) {
    engine_->includeSubfolders = on;
}

int PlayerCore::Tick(render::CDrawContext*, int, int, int, int, double, bool) {
    return 1;
}
void PlayerCore::StartPlayback() {
    engine_->state.playState = 1;
}
void PlayerCore::StopPlayback() {
    engine_->state.playState = 0;
}
void PlayerCore::ResetClock(bool rewind) {
    engine_->state.lastTick = 0;
    if (rewind) {
        engine_->state.currentFrame = engine_->state.firstFrame;
    }
}
void PlayerCore::UnloadMedia() {}
void PlayerCore::ReleaseTargets() {
    engine_->presenter.Release();
}
int PlayerCore::CreateTargets(int width, int height, CFullScreenDlg*) {
    ReleaseTargets();
    return engine_->presenter.CreateWindowTarget(std::max(1, width), std::max(1, height), 32);
}
int PlayerCore::LoadMedia(const std::string&) {
    return 1;
}
bool PlayerCore::IsWorkPackage(const std::string&) {
    return false;
}
std::string PlayerCore::FirstItemName() const {
    return std::string();
}
std::string PlayerCore::TakeMessage() {
    return std::move(engine_->message);
}

}  // namespace velmora::app
