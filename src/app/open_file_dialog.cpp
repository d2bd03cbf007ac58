/*
 * Runs the Open dialog and remembers the folder of the last choice. ShowOpenFileDialog reads that
 * folder from the settings, lets ComputeOpenDialogStart settle where to begin, turns the filter
 * string into Qt's form, and writes the new folder back only after a choice was accepted. The
 * start rules take the folder test as a function, so they do not touch the disk themselves.
 */
#include "app/open_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>

#include "player/stored_settings.h"

namespace velmora::app {

namespace {

// The kinds in the dialog's type column, which the toolkit's translation leaves in English.
class JapaneseFileTypes final : public QFileIconProvider {
  public:
    QString type(const QFileInfo& info) const override { return FileTypeText(info); }
};

// Every column wide enough for what it shows, the names taking what is left; the places beside
// them wide enough for their names.
void LayOutColumns(QFileDialog& dialog) {
    constexpr int kWidth = 880;
    constexpr int kHeight = 540;
    constexpr int kPlacesWidth = 200;
    dialog.resize(kWidth, kHeight);
    // Both children are looked up by the object names Qt's own dialog gives them; if one is not
    // found, that part keeps Qt's layout.
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        // With the last column stretched as well, the spare width would not go to the name column
        // alone.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    if (auto* splitter = dialog.findChild<QSplitter*>("splitter")) {
        // The 880 pixels are split into 200 for the places and 680 for the file list.
        splitter->setSizes({kPlacesWidth, kWidth - kPlacesWidth});
    }
}

}  // namespace

QString FileTypeText(const QFileInfo& info) {
    // A root is a directory too, so this test must come before isDir().
    if (info.isRoot()) {
        return QString::fromUtf8("ドライブ");
    }
    if (info.isDir()) {
        return QString::fromUtf8("フォルダー");
    }
    // exists() follows the link, so only a link whose target is gone gets this text; a link to a
    // file is named by its own suffix.
    if (info.isSymLink() && !info.exists()) {
        return QString::fromUtf8("ショートカット");
    }
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QString::fromUtf8("ファイル")
                            : suffix.toUpper() + QString::fromUtf8(" ファイル");
}

OpenDialogStart ComputeOpenDialogStart(const QString& rememberedFolder, const QString& fileName,
                                       const QString& defaultPath,
                                       const std::function<bool(const QString&)>& folderExists) {
    OpenDialogStart start;
    start.folder = rememberedFolder;
    if (!fileName.isEmpty()) {
        // The trailing slash alone decides: "/w/" replaces the remembered folder, while "/w/a.spv"
        // is preset and leaves the folder as it was.
        if (fileName.endsWith('/')) {
            start.folder = fileName;
        } else {
            start.presetFile = fileName;
        }
    }
    // This also drops a folder that came from fileName; the default path is then used, not the
    // remembered folder.
    if (!start.folder.isEmpty() && !folderExists(start.folder)) {
        start.folder.clear();
    }
    if (start.folder.isEmpty()) {
        start.folder = FolderOfFile(defaultPath);
    }
    return start;
}

QStringList FilterToNameFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList filters;
    // Texts sit at even indexes, patterns at odd ones. "A|*.x; *.y||" splits into "A", "*.x; *.y"
    // and two empty parts: the first pair gives "A (*.x *.y)", and the empty text at index 2 ends
    // the list. A text without a pattern after it is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            break;
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(';')) {
            if (!pattern.trimmed().isEmpty()) {
                patterns << pattern.trimmed();
            }
        }
        filters << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

QString FolderOfFile(const QString& path) {
    // "/a.spv" gives "/", and a bare "a.spv" gives an empty string. The kept slash lets the result
    // pass as a folder in ComputeOpenDialogStart.
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

bool ShowOpenFileDialog(QWidget* owner, player::StoredSettings& settings, const QString& section,
                        const QString& entry, QString& fileName, const QString& filter,
                        const QString& defaultPath, const QString& title) {
    const QString remembered =
        QString::fromStdString(settings.ReadString(section.toStdString(), entry.toStdString()));
    const OpenDialogStart start =
        ComputeOpenDialogStart(remembered, fileName, defaultPath,
                               [](const QString& folder) { return QDir(folder).exists(); });

    // Declared before the dialog so that it is destroyed after it: the dialog uses the provider
    // but does not own it.
    JapaneseFileTypes fileTypes;
    QFileDialog dialog(owner, title);
    dialog.setObjectName("OpenFileDialog");
    dialog.setIconProvider(&fileTypes);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    // The icon provider and the child widgets that LayOutColumns adjusts belong to Qt's own
    // dialog; a native one would ignore them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = FilterToNameFilters(filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.front());
    }
    if (!start.folder.isEmpty()) {
        dialog.setDirectory(start.folder);
    }
    if (!start.presetFile.isEmpty()) {
        dialog.selectFile(start.presetFile);
    }
    LayOutColumns(dialog);
    // On cancel, fileName and the stored folder both stay unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    fileName = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
    settings.WriteString(section.toStdString(), entry.toStdString(),
                         FolderOfFile(fileName).toStdString());
    return true;
}

}  // namespace velmora::app
