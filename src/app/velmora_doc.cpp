#include "app/velmora_doc.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "app/command_texts.h"
#include "app/ctrl_dlg.h"
#include "app/fatal_exit.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/open_file_dialog.h"
#include "app/player_core.h"
#include "app/velmora_view.h"
#include "base/path.h"
#include "player/view_commands.h"

namespace velmora::app {

namespace command = player::command;

namespace {

// The busy pointer for as long as an open runs, on every way out.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

QString FullPathOf(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

CVelmoraDoc::CVelmoraDoc(PlayerCore& core, player::StoredSettings& settings, CMainFrame& frame)
    : QObject(&frame),
      core_(core),
      settings_(settings),
      frame_(frame),
      recent_(settings.RecentFiles()) {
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
    if (id >= command::kRecentFile1 && id < command::kRecentFile1 + 16) {
        const auto index = static_cast<size_t>(id - command::kRecentFile1);
        if (index < recent_.Files().size()) {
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
    if (!pathName_.isEmpty() && full == pathName_) {
        frame_.raise();
        frame_.activateWindow();
        return true;
    }
    if (!OpenMedia(full)) {
        // The medium shown before is closed once the load has begun: the recorded path no longer
        // stands for what is shown, and asking for that file again must load it.
        if (currentMediaPath == full) {
            pathName_.clear();
        }
        return false;
    }
    pathName_ = full;
    return true;
}

bool CVelmoraDoc::OpenMedia(const QString& path) {
    {
        QFile probe(path);
        if (QFileInfo(path).isDir() || !probe.open(QIODevice::ReadOnly)) {
            ShowMessage(&frame_, QString::fromUtf8(message::kOpenFailed));
            return false;
        }
    }
    BusyCursor busy;
    CVelmoraView* view = frame_.View();
    view->CloseMedia();

    const base::PathParts parts = base::SplitPosixPath(path.toStdString());
    currentMediaPath = path;
    AddToRecentFileList(path);
    SetTitle(QString::fromStdString(parts.baseName));

    const player::OpenOutcome outcome = core_.OpenMedia(QFile::encodeName(path).toStdString());
    if (outcome.fatal) {
        EndWithFatal(&frame_, *outcome.fatal);
    }
    if (!outcome.message.empty()) {
        ShowMessage(&frame_, QString::fromStdString(outcome.message));
    }
    if (!outcome.opened) {
        view->CloseMedia();
        view->RepaintNow();
        frame_.UpdateCommandUI();
        return false;
    }

    auto& state = core_.State();
    CCtrlDlg* bar = frame_.CtrlDlg();
    bar->SetWidthText(state.contentWidth);
    bar->SetHeightText(state.contentHeight);
    bar->SetZoomText(state.zoom);
    bar->SetSliderRange(state.firstFrame, state.lastFrame);
    bar->SetSliderPosition(state.currentFrame);
    bar->SetFrameText(state.currentFrame);

    view->LayoutScrollBars();
    view->RepaintNow();
    frame_.UpdateCommandUI();
    frame_.activateWindow();
    return true;
}

}  // namespace velmora::app
