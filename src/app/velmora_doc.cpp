/*
 * Opens media files for the main window and keeps the title, the recent-file list and the control
 * bar in step with what the core has loaded. Commands and drops arrive through handlers set in the
 * constructor and lead to OpenMedia. It tests the path, closes the old medium, asks the core to
 * load the new one, then either shows it or loads the previous one again. pathName_ serves the
 * already-open test, while shownMediaPath_ remembers what a failed open has to bring back.
 */
#include "app/velmora_doc.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "app/command_texts.h"
#include "app/ctrl_dlg.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/open_failure_text.h"
#include "app/open_file_dialog.h"
#include "app/player_core.h"
#include "app/velmora_view.h"
#include "base/path.h"
#include "player/classify_media_kind.h"
#include "player/view_commands.h"

namespace velmora::app {

namespace command = player::command;

namespace {

// The busy pointer for as long as an open runs, on every way out.
class BusyCursor {
  public:
    // Qt keeps override cursors on a stack, so each one set must be matched by one restore or the
    // pointer stays busy.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Symbolic links are not resolved, so a link and its target count as two files. A relative path is
// taken from the current directory: in /home/a, b.avi gives /home/a/b.avi.
QString FullPathOf(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

CVelmoraDoc::CVelmoraDoc(PlayerCore& core, player::StoredSettings& settings, CMainFrame& frame)
    : QObject(&frame),
      core_(core),
      settings_(settings),
      frame_(frame),
      recent_(settings.RecentFiles()) {
    // The handlers capture this, so they must not be called once the document is gone.
    frame_.View()->SetTitleSetter([this](const QString& title) { SetTitle(title); });
    frame_.SetDocumentHandler([this](int id) { return OnCommand(id); });
    // Each dropped file is opened in turn; the last one stays open.
    frame_.SetDropHandler([this](const QStringList& files) {
        for (const QString& file : files) {
            OpenDocumentFile(file);
        }
    });
    ShowRecentFiles();
}

QStringList CVelmoraDoc::RecentFiles() const {
    QStringList list;
    for (const std::string& s : recent_.Files()) {
        list << QString::fromStdString(s);
    }
    return list;
}

void CVelmoraDoc::ShowRecentFiles() {
    frame_.SetRecentFiles(RecentFiles());
}

void CVelmoraDoc::AddToRecentFileList(const QString& path) {
    recent_.Add(FullPathOf(path).toStdString());
    // Written on each addition, not at exit, so the list survives a program that ends early.
    settings_.WriteRecentFiles(recent_.Files());
    ShowRecentFiles();
}

void CVelmoraDoc::SetTitle(const QString& title) {
    title_ = title;
    frame_.SetDocumentTitle(title);
}

void CVelmoraDoc::OnNewDocument() {
    pathName_.clear();
    SetTitle(QString());
}

bool CVelmoraDoc::OnCommand(int id) {
    if (id == command::kOpen) {
        OnFileOpen();
        return true;
    }
    // Sixteen consecutive ids stand for the recent files: kRecentFile1 + 2 opens the entry at
    // index 2. An id past the end of the list still counts as handled, with nothing opened.
    if (id >= command::kRecentFile1 && id < command::kRecentFile1 + 16) {
        const auto index = static_cast<size_t>(id - command::kRecentFile1);
        if (index < recent_.Files().size()) {
            // The path is copied into a QString first, because opening the file changes recent_.
            OpenDocumentFile(QString::fromStdString(recent_.Files()[index]));
        }
        return true;
    }
    return false;
}

void CVelmoraDoc::OnFileOpen() {
    QString fileName;
    if (ShowOpenFileDialog(&frame_, settings_, QString::fromUtf8(player::setting::kSection.data()),
                           QString::fromUtf8(player::setting::kCVelmoraDocFiles.data()), fileName,
                           QString::fromUtf8(kOpenDialogFilter), QString(),
                           QString::fromUtf8(kOpenDialogTitle))) {
        OpenMedia(fileName);
    }
}

bool CVelmoraDoc::OpenDocumentFile(const QString& path) {
    const QString full = FullPathOf(path);
    // pathName_ is not cleared when the view closes the medium, so the path alone does not prove
    // that something is loaded.
    if (!pathName_.isEmpty() && full == pathName_ && core_.Kind() != loader::MediaKind::None) {
        frame_.raise();
        frame_.activateWindow();
        return true;
    }
    if (!OpenMedia(full)) {
        // What is shown now is the medium shown before, or nothing.
        if (core_.Kind() == loader::MediaKind::None) {
            pathName_.clear();
        }
        return false;
    }
    pathName_ = full;
    return true;
}

bool CVelmoraDoc::OpenMedia(const QString& path) {
    if (const QString reason = UnopenableReason(path); !reason.isEmpty()) {
        // Nothing has been touched yet: the medium shown before stays as it is.
        ShowMessage(&frame_, OpenFailureText(path, reason));
        return false;
    }
    BusyCursor busy;
    CVelmoraView* view = frame_.View();
    // Closed through the view and not directly in the core, so that the playback timer stops as
    // well.
    view->CloseMedia();

    const base::PathParts parts = base::SplitPosixPath(path.toStdString());
    currentMediaPath = path;
    // Listed before the load, so a file that passes the first test but fails to load still appears
    // among the recent files.
    AddToRecentFileList(path);
    SetTitle(QString::fromStdString(parts.baseName));

    const player::OpenOutcome outcome = core_.OpenMedia(QFile::encodeName(path).toStdString());
    if (!outcome.opened) {
        // A damaged Work (a broken package included) is a file that cannot be shown, not a
        // reason to end the program: the user is told why and gets back what was shown before.
        // The medium is back before the box, so that it is what the user sees behind it.
        view->CloseMedia();
        RestoreShownMedium();
        ShowMessage(&frame_,
                    LoadFailureText(path, player::ClassifyMediaKind(parts.extension),
                                    outcome.fatal ? outcome.fatal->message : outcome.message));
        return false;
    }
    // An open can succeed and still bring a message; the medium stays loaded.
    if (!outcome.message.empty()) {
        ShowMessage(&frame_, QString::fromStdString(outcome.message));
    }
    // Set only after success, since RestoreShownMedium loads this path when a later open fails.
    shownMediaPath_ = path;
    ShowLoadedMedium();
    frame_.activateWindow();
    return true;
}

// The remembered path is cleared first and put back only if the reload works, so a file that has
// since vanished is not tried again. A failed reload shows no box of its own and leaves the path
// and title empty.
void CVelmoraDoc::RestoreShownMedium() {
    const QString previous = shownMediaPath_;
    shownMediaPath_.clear();
    if (!previous.isEmpty() && core_.OpenMedia(QFile::encodeName(previous).toStdString()).opened) {
        shownMediaPath_ = previous;
        currentMediaPath = previous;
        SetTitle(QString::fromStdString(base::SplitPosixPath(previous.toStdString()).baseName));
    } else {
        currentMediaPath.clear();
        SetTitle(QString());
    }
    ShowLoadedMedium();
}

void CVelmoraDoc::ShowLoadedMedium() {
    CVelmoraView* view = frame_.View();
    CCtrlDlg* bar = frame_.CtrlDlg();
    if (core_.Kind() == loader::MediaKind::None) {
        bar->ShowNothingLoaded();
    } else {
        const auto& state = core_.State();
        bar->SetWidthText(state.contentWidth);
        bar->SetHeightText(state.contentHeight);
        bar->SetZoomText(state.zoom);
        bar->SetSliderRange(state.firstFrame, state.lastFrame);
        bar->SetSliderPosition(state.currentFrame);
        bar->SetFrameText(state.currentFrame);
    }
    // The layout can move scrollOrigin, from which the frame is drawn, so it comes before the
    // repaint.
    view->LayoutScrollBars();
    view->RepaintNow();
    frame_.UpdateCommandUI();
}

}  // namespace velmora::app
