#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "player/stored_settings.h"

namespace velmora::app {

class CMainFrame;
class PlayerCore;

// The single document: every file shown enters through OpenMedia. The Open command always
// reloads; the other roads (recent files, drops, the command line, the desktop) go through
// OpenDocumentFile, which does not reload the file that is already open.
class CVelmoraDoc : public QObject {
    Q_OBJECT
  public:
    CVelmoraDoc(PlayerCore& core, player::StoredSettings& settings, CMainFrame& frame);

    bool OpenMedia(const QString& path);
    // The framework's road: the already-open test, then OpenMedia; on success the path is
    // recorded as the document's.
    bool OpenDocumentFile(const QString& path);
    // The Open command: the Open dialog, then OpenMedia.
    void OnFileOpen();
    // The new-document step: nothing open, no title.
    void OnNewDocument();
    bool OnCommand(int id);

    QString currentMediaPath;
    QString PathName() const { return pathName_; }
    QString Title() const { return title_; }
    void SetTitle(const QString& title);
    QStringList RecentFiles() const;

  private:
    // After a failed open: the medium shown before is loaded again, or the empty state shown.
    void RestoreShownMedium();
    // The control bar, the scroll bars and the canvas made to show what is loaded now.
    void ShowLoadedMedium();
    void AddToRecentFileList(const QString& path);
    void ShowRecentFiles();

    PlayerCore& core_;
    player::StoredSettings& settings_;
    CMainFrame& frame_;
    player::RecentFileList recent_;
    QString pathName_;
    QString title_;
    // The file whose medium is shown (the last one opened successfully).
    QString shownMediaPath_;
};

// The full path that the already-open test compares: absolute and cleaned.
QString FullPathOf(const QString& path);

}  // namespace velmora::app
