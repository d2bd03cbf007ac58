/*
 * Paints a borrowed pixel buffer across a whole screen and turns keys and clicks into calls on the
 * view. SetBuffer keeps only the pointer, so the pixels must stay valid until another buffer, or
 * none, is set; ShowFrame then paints whatever they hold at that moment. Escape, F, lost focus,
 * lost activation and a close request all meet in EndFullScreen, which asks the view to leave
 * rather than closing the window here.
 */
#include "app/full_screen_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/key_table.h"
#include "app/velmora_view.h"
#include "player/view_commands.h"

namespace velmora::app {

CFullScreenDlg::CFullScreenDlg(CVelmoraView* view)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      view_(view) {
    setObjectName("CFullScreenDlg");
    // This attribute tells Qt not to erase the background, so paintEvent has to cover every pixel;
    // its black fill does that even without a buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
}

QSize CFullScreenDlg::ScreenSize() const {
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return s != nullptr ? s->geometry().size() : QSize(640, 480);
}

void CFullScreenDlg::ShowOnScreenOf(QWidget* mainWindow) {
    QScreen* s = mainWindow != nullptr ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (s != nullptr) {
        setScreen(s);
        setGeometry(s->geometry());
    }
    showFullScreen();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void CFullScreenDlg::SetBuffer(const std::uint32_t* pixels, int width, int height) {
    pixels_ = pixels;
    bufferWidth_ = width;
    bufferHeight_ = height;
}

void CFullScreenDlg::ShowFrame() {
    // repaint draws before it returns, whereas update would only queue a paint and could merge
    // several frames into one.
    repaint();
}

void CFullScreenDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (pixels_ == nullptr || bufferWidth_ <= 0 || bufferHeight_ <= 0) {
        return;
    }
    // 0x00RRGGBB rows are a Format_RGB32 image over the same pixels, no copy.
    const QImage image(reinterpret_cast<const uchar*>(pixels_), bufferWidth_, bufferHeight_,
                       bufferWidth_ * 4, QImage::Format_RGB32);
    const player::LayoutRect r = player::LayoutFullScreenFrame(
        width(), height(), bufferWidth_, bufferHeight_,
        player::FullScreenZoom(scaling_, width(), height(), bufferWidth_, bufferHeight_));
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          scaling_ == player::ScreenScaling::Smooth);
    painter.drawImage(QRect(r.x, r.y, r.width, r.height), image);
}

void CFullScreenDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        view_->ShowPopupMenu(event->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(event);
}

void CFullScreenDlg::keyPressEvent(QKeyEvent* event) {
    // Only a bare F leaves here; F with a modifier goes on to the key table like other keys.
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_F && event->modifiers() == 0)) {
        EndFullScreen();
        return;
    }
    const int command = CommandForKey(QKeySequence(event->keyCombination()));
    // Printing needs the window's targets, which the full screen has replaced.
    const bool printing = command == player::command::kPrint ||
                          command == player::command::kPrintDirect ||
                          command == player::command::kPrintPreview;
    if (command != 0 && !printing) {
        view_->OnCommand(command);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CFullScreenDlg::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A pop-up menu of our own takes the focus for a moment; that is no reason to leave.
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (!settingUp_) {
        EndFullScreen();
    }
}

void CFullScreenDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange arrives on gaining activation as well as on losing it, hence the
    // isActiveWindow test.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !settingUp_ &&
        QApplication::activePopupWidget() == nullptr) {
        EndFullScreen();
    }
}

void CFullScreenDlg::closeEvent(QCloseEvent* event) {
    // Closed by the desktop (a window manager's close key): the view ends full screen and
    // destroys the window itself.
    event->ignore();
    EndFullScreen();
}

void CFullScreenDlg::EndFullScreen() {
    // Leaving can raise several events in a row, such as lost focus followed by lost activation,
    // and only the first may post the command. The flag is never cleared, so one object serves one
    // full-screen session.
    if (ending_) {
        return;
    }
    ending_ = true;
    // Posted: the window is destroyed by the command, not inside its own event handler.
    QTimer::singleShot(0, view_, [view = view_] {
        if (view->InFullScreen()) {
            view->OnCommand(player::command::kFullScreen);
        }
    });
}

}  // namespace velmora::app
