// Full screen on and off for the player view. A Work is reloaded on the new target (its display
// mode is chosen for the target); pictures and movies stay loaded and go on playing.
#include <QApplication>

#include "app/ctrl_dlg.h"
#include "app/fatal_exit.h"
#include "app/full_screen_dlg.h"
#include "app/message_box.h"
#include "app/player_core.h"
#include "app/velmora_view.h"
#include "player/media_traits.h"
#include "player/stored_settings.h"

namespace velmora::app {

using loader::MediaKind;

void CVelmoraView::ReloadWork(bool wasPlaying) {
    const loader::LoadOutcome outcome = core_.LoadMedia();
    if (outcome.fatal) {
        EndWithFatal(window(), *outcome.fatal);
    }
    if (!outcome.message.empty()) {
        ShowMessage(window(), QString::fromStdString(outcome.message));
    }
    // The reloaded Work starts at its first frame: the bar shows where it is now.
    if (ctrlDlg_ != nullptr && outcome.Loaded()) {
        const auto& state = core_.State();
        ctrlDlg_->SetWidthText(state.contentWidth);
        ctrlDlg_->SetHeightText(state.contentHeight);
        ctrlDlg_->SetSliderRange(state.firstFrame, state.lastFrame);
        ctrlDlg_->SetSliderPosition(state.currentFrame);
        ctrlDlg_->SetFrameText(state.currentFrame);
    }
    if (wasPlaying) {
        OnPlay();
    }
}

void CVelmoraView::FullScreenOn() {
    const MediaKind kind = core_.Kind();
    if (player::TraitsOf(kind).fullScreen == player::FullScreenForm::None) {
        return;
    }
    const bool wasPlaying = isPlaying == 1;
    delete fullScreenDlg;
    fullScreenDlg = new CFullScreenDlg(this);
    const player::ScreenScaling scaling =
        settings_ != nullptr ? settings_->FullScreenScaling() : player::ScreenScaling::Nearest;
    fullScreenDlg->SetScaling(scaling);
    core_.Engine().Presenter().SetScaling(scaling);
    fullScreenDlg->SetSettingUp(true);
    fullScreenDlg->ShowOnScreenOf(window());

    auto& state = core_.State();
    state.fullScreen = true;
    if (kind == MediaKind::Work) {
        CloseMedia();
    }
    core_.ReleaseTargets();
    if (!core_.CreateTargets(clientSize.width(), clientSize.height(), fullScreenDlg).Ready()) {
        // A failure the display reported ends the program (it is in the display's log); a
        // missing back buffer only brings the window back.
        const auto fatal = core_.TakePendingFatal();
        FullScreenOff(false);
        if (fatal) {
            EndWithFatal(window(), *fatal);
        }
        return;
    }
    if (kind == MediaKind::Work) {
        ReloadWork(wasPlaying);
    }
    RepaintNow();
    fullScreenDlg->SetSettingUp(false);
}

void CVelmoraView::FullScreenOff(bool byCommand) {
    const MediaKind kind = core_.Kind();
    const bool wasPlaying = isPlaying == 1;
    core_.State().fullScreen = false;
    if (kind == MediaKind::Work) {
        CloseMedia();
    }
    core_.ReleaseTargets();
    core_.CreateTargets(clientSize.width(), clientSize.height(), nullptr);
    CFullScreenDlg* dlg = fullScreenDlg;
    fullScreenDlg = nullptr;
    if (dlg != nullptr) {
        dlg->hide();
        dlg->deleteLater();
    }
    if (kind == MediaKind::Work) {
        ReloadWork(wasPlaying);
    }
    RepaintNow();
    if (byCommand) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible()) {
                top->update();
            }
        }
    }
    window()->activateWindow();
}

}  // namespace velmora::app
