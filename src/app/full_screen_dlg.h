#pragma once

#include <QWidget>
#include <cstdint>

#include "player/presentation_layout.h"

namespace velmora::app {

class CVelmoraView;

// The full-screen window: frameless, on top, covering the screen that shows the main window.
// It shows the display's visible buffer, scaled to the screen keeping its proportions, so that a
// Work's display mode is emulated without switching the monitor's resolution. A right click
// opens the view's pop-up menu; Escape, F or losing the focus ends full screen; other keys go
// straight to the view's commands.
class CFullScreenDlg : public QWidget {
    Q_OBJECT
  public:
    explicit CFullScreenDlg(CVelmoraView* view);

    // While set, losing the focus does not end full screen (the window is being set up).
    void SetSettingUp(bool on) { settingUp_ = on; }
    bool SettingUp() const { return settingUp_; }
    // How the buffer is enlarged onto the screen.
    void SetScaling(player::ScreenScaling scaling) { scaling_ = scaling; }
    player::ScreenScaling Scaling() const { return scaling_; }
    // The display's visible buffer (0x00RRGGBB rows, width * 4 bytes apart), or none.
    void SetBuffer(const std::uint32_t* pixels, int width, int height);
    // Shows the front surface as it is now.
    void ShowFrame();
    // The screen size in pixels the window covers.
    QSize ScreenSize() const;
    void ShowOnScreenOf(QWidget* mainWindow);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void EndFullScreen();

    CVelmoraView* view_;
    const std::uint32_t* pixels_ = nullptr;
    int bufferWidth_ = 0;
    int bufferHeight_ = 0;
    bool settingUp_ = false;
    player::ScreenScaling scaling_ = player::ScreenScaling::Nearest;
    bool ending_ = false;
};

}  // namespace velmora::app
