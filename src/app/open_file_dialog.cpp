#include "app/open_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "player/stored_settings.h"

namespace velmora::app {

OpenDialogStart ComputeOpenDialogStart(const QString& rememberedFolder, const QString& fileName,
                                       const QString& defaultPath,
                                       const std::function<bool(const QString&)>& folderExists) {
    OpenDialogStart start;
    start.folder = rememberedFolder;
    if (!fileName.isEmpty()) {
        if (fileName.endsWith('/')) {
            start.folder = fileName;
        } else {
            start.presetFile = fileName;
        }
    }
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

    QFileDialog dialog(owner, title);
    dialog.setObjectName("OpenFileDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    fileName = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
    settings.WriteString(section.toStdString(), entry.toStdString(),
                         FolderOfFile(fileName).toStdString());
    return true;
}

}  // namespace velmora::app
