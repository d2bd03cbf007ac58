#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "player/presentation_layout.h"
#include "player/view_scroll.h"

class QMenu;
class QPainter;
class QPrinter;

namespace velmora::player {
class StoredSettings;
}

namespace velmora::app {

class CCtrlDlg;
class CFullScreenDlg;
class PlayerCore;

// The player view: where frames appear. It owns the playback timer, turns ticks and repaints
// into engine steps, keeps the scroll bars and the zoom, switches to and from full screen, shows
// the pop-up menu and prints the current frame.
class CVelmoraView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    CVelmoraView(PlayerCore& core, QWidget* parent);
    ~CVelmoraView() override;

    void SetCtrlDlg(CCtrlDlg* bar) { ctrlDlg_ = bar; }
    // Where the print preview keeps how many pages it shows side by side.
    void SetSettings(player::StoredSettings* settings) { settings_ = settings; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    // Sets the document title (the slideshow retitles it with each picture).
    void SetTitleSetter(std::function<void(const QString&)> setter) {
        setTitle_ = std::move(setter);
    }
    // The frame's command dispatch, for keys pressed in the full-screen window.
    void SetCommandSink(std::function<void(int)> sink) { commandSink_ = std::move(sink); }

    // Handles a view command; false when the id is not the view's.
    bool OnCommand(int id);
    void OnPlay();
    void OnStop();
    void CloseMedia();
    void LayoutScrollBars();
    // Invalidate, erase and update at once.
    void RepaintNow();
    void FullScreenOn();
    void FullScreenOff(bool byCommand);
    bool InFullScreen() const { return fullScreenDlg != nullptr; }
    CFullScreenDlg* FullScreenWindow() const { return fullScreenDlg; }
    void ShowPopupMenu(const QPoint& globalPoint);

    // Printing at the current zoom, centred on the page.
    void OnPrint(QPrinter& printer);
    void PrintWithDialog();
    void PrintPreview();
    void PrintSetup();
    QPrinter& Printer();

    // The last frame drawn in the window, for tests and printing.
    const QImage& FrameImage() const { return frame_; }

    QPoint scrollOrigin;
    QSize clientSize{1, 1};
    int isPlaying = 0;
    int tickAdvance = 0;
    CFullScreenDlg* fullScreenDlg = nullptr;
    int inTimer = 0;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void DrawFrame(QImage& target);
    void DrawEmptyState(QPainter& painter);
    // What the frame is presented into: the scroll origin, the client size and the zoom (the
    // view's, or on the full screen what fills it).
    player::Viewport PresentationViewport() const;
    double PresentationZoom() const;
    void AfterZoom();
    void StartPlaybackTimer();
    void KillPlaybackTimer();
    void OnScrollAction(Qt::Orientation orientation, int action);
    void SyncBarToFrame();
    void NotifyCtrlDlg();
    void ReloadWork(bool wasPlaying);
    int MsPerFrameTimer() const;

    PlayerCore& core_;
    CCtrlDlg* ctrlDlg_ = nullptr;
    player::StoredSettings* settings_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    std::function<void(const QString&)> setTitle_;
    std::function<void(int)> commandSink_;
    QImage frame_;
    bool frameFresh_ = false;
    int playTimerId_ = 0;
    bool fullScreenSettingUp_ = false;
    std::unique_ptr<QPrinter> printer_;
    static bool drawingFrame_;
};

}  // namespace velmora::app
