#pragma once

#include <QMainWindow>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenu;

namespace velmora::player {
class MixerVolume;
class StoredSettings;
}  // namespace velmora::player

namespace velmora::app {

class CCtrlDlg;
class CVelmoraView;
class PlayerCore;

// The main window: menus, the control bar, the view and the status bar. Commands of the menus,
// keys and pop-up menu are routed to the view, then the document, then the frame itself.
class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    CMainFrame(PlayerCore& core, player::StoredSettings& settings, player::MixerVolume& mixer);
    ~CMainFrame() override;

    CVelmoraView* View() const { return view_; }
    CCtrlDlg* CtrlDlg() const { return ctrlDlg_; }
    QAction* Action(int command) const;
    QMenu* PopupMenu() const { return popup_; }
    QMenu* FileMenu() const { return fileMenu_; }

    // Handlers beyond the view's: the document's commands (open, recent files) and the
    // application's (About, exit).
    void SetDocumentHandler(std::function<bool(int)> handler) { docHandler_ = std::move(handler); }
    void SetApplicationHandler(std::function<bool(int)> handler) {
        appHandler_ = std::move(handler);
    }
    // Files dropped on the window, in order.
    void SetDropHandler(std::function<void(const QStringList&)> handler) {
        dropHandler_ = std::move(handler);
    }

    void OnCommand(int command);
    // Files dropped on the window: the local ones are opened in turn.
    void OnDropFiles(const QList<QUrl>& urls);
    // Enables, disables and checks the commands for the current state.
    void UpdateCommandUI();
    // Shows the recent-file entries (most recent first) in the File menu.
    void SetRecentFiles(const QStringList& files);
    // The caption for a document title: "title - Velmora".
    void SetDocumentTitle(const QString& title);
    // Sizes the window so that the view shows content of the given size whole, as far as the
    // screen's work area allows, and centres it there.
    void FitToContent(int contentWidth, int contentHeight);

    void ToggleStatusBar();
    void ToggleCtrlBar();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QAction* MakeAction(int command, const char* text, const QKeySequence& key = {});
    void BuildMenus();
    void BuildStatusBar();
    void OpenSettings();
    void OpenOsSettings();

    PlayerCore& core_;
    player::StoredSettings& settings_;
    CVelmoraView* view_ = nullptr;
    CCtrlDlg* ctrlDlg_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    QAction* recentPlaceholder_ = nullptr;
    std::vector<QAction*> recentActions_;
    std::map<int, QAction*> actions_;
    std::function<bool(int)> docHandler_;
    std::function<bool(int)> appHandler_;
    std::function<void(const QStringList&)> dropHandler_;
    QTimer commandUiTimer_;
    QLabel* capsPane_ = nullptr;
    QLabel* numPane_ = nullptr;
};

}  // namespace velmora::app
