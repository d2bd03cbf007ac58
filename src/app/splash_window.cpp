/*
 * Shows the start-up picture and takes it away on a timer or at the first key or mouse press.
 * ShowSplashScreen() is the way in and keeps at most one window alive; both endings meet in
 * HideSplashScreen(), after which the window deletes itself.
 */
#include "app/splash_window.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSvgRenderer>

namespace velmora::app {

namespace {
// Becomes null by itself when the window is deleted, so Current() does not return a dangling
// pointer and a later splash can be shown.
QPointer<CSplashWnd> currentSplash;
constexpr QSize kSplashSize(400, 240);
}  // namespace

CSplashWnd::CSplashWnd(QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      mainWindow_(mainWindow) {
    setObjectName("CSplashWnd");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kSplashSize);
    if (const QScreen* s = QApplication::primaryScreen()) {
        // On a 1920x1080 screen at the origin the centres are (959, 539) and (199, 119), which
        // puts the corner at (760, 420).
        move(s->geometry().center() - rect().center());
    }
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CSplashWnd::HideSplashScreen);
    // Filtering on the application object sees the events of all its windows, not just this one's.
    qApp->installEventFilter(this);
}

CSplashWnd::~CSplashWnd() {
    qApp->removeEventFilter(this);
}

void CSplashWnd::ShowSplashScreen(QWidget* mainWindow) {
    if (currentSplash) {
        return;
    }
    currentSplash = new CSplashWnd(mainWindow);
    currentSplash->show();
    currentSplash->raise();
    currentSplash->timer_.start(kShowMs);
}

CSplashWnd* CSplashWnd::Current() {
    return currentSplash;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QSvgRenderer picture(QStringLiteral(":/velmora/resources/splash.svg"));
    picture.render(&painter, rect());
    // The version comes from the build, so the picture never names a stale one.
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(QColor(0xe6, 0xe2, 0xff));
    painter.drawText(QPoint(36, 170), QStringLiteral("Version " VELMORA_VERSION));
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            HideSplashScreen();
            break;
        default:
            break;
    }
    // The press is only observed: the base class returns false, so it still reaches the widget it
    // was meant for.
    return QWidget::eventFilter(watched, event);
}

void CSplashWnd::HideSplashScreen() {
    // The filter and the timer go first, so that neither can call this again while the window
    // closes.
    qApp->removeEventFilter(this);
    timer_.stop();
    hide();
    if (mainWindow_ != nullptr) {
        mainWindow_->update();
    }
    close();
}

}  // namespace velmora::app
