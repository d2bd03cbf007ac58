#pragma once

#include <QTimer>
#include <QWidget>

namespace velmora::app {

// The start-up picture: a borderless window centred on the screen that closes after 750 ms, or
// at once when a key or mouse button is pressed anywhere in the application.
class CSplashWnd : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShowMs = 750;

    explicit CSplashWnd(QWidget* mainWindow);
    ~CSplashWnd() override;

    static void ShowSplashScreen(QWidget* mainWindow);
    static CSplashWnd* Current();

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void HideSplashScreen();

    QWidget* mainWindow_;
    QTimer timer_;
};

}  // namespace velmora::app
