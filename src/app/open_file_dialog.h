#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QFileInfo;
class QWidget;

namespace velmora::player {
class StoredSettings;
}

namespace velmora::app {

// Where the Open dialog starts: a folder, or a file name preset in it.
struct OpenDialogStart {
    QString folder;
    QString presetFile;
};

// The start rules: the remembered folder, unless the given file name names a folder (then that
// one) or a file (then it is preset); a remembered folder that is gone is forgotten; without a
// folder the default path's folder is taken.
OpenDialogStart ComputeOpenDialogStart(const QString& rememberedFolder, const QString& fileName,
                                       const QString& defaultPath,
                                       const std::function<bool(const QString&)>& folderExists);

// "text|pattern|text|pattern||" as the desktop's file dialog takes it: "text (p1 p2)" entries.
QStringList FilterToNameFilters(const QString& filter);

// The type column's text for a file or folder, in Japanese: "フォルダー", "ドライブ", "SPV
// ファイル".
QString FileTypeText(const QFileInfo& info);

// The folder part of a chosen file, separator kept ("/w/a.spv" gives "/w/").
QString FolderOfFile(const QString& path);

// The Open dialog: true and the chosen full path in `fileName`, false on cancel. On OK the folder
// of the choice is remembered under (section, entry).
bool ShowOpenFileDialog(QWidget* owner, player::StoredSettings& settings, const QString& section,
                        const QString& entry, QString& fileName, const QString& filter,
                        const QString& defaultPath, const QString& title);

// The Open command's title and filter.
inline constexpr char kOpenDialogTitle[] = "Velmora Open";
inline constexpr char kOpenDialogFilter[] =
    "All Files Ext|*.scr; *.sav; *.spv; *.bmp; *.jpg; *.gif; *.png; *.avi; *.asf; *.mpg; *.mov; "
    "*.qt; *.wav; *.mp3; *.aif; *.mid|Quillon Files(*.scr;*.sav;*.spv)|*.scr; *.sav; "
    "*.spv|Graphic Files(*.bmp; *.jpg; *.gif; *.png)|*.bmp; *.jpg; *.gif; *.png|Movie "
    "Files(*.avi;*.asf;*.mpg;*.mov;*.qt)|*.avi; *.asf; *.mpg; *.mov; *.qt|Sound "
    "Files(*.wav;*.mp3;*.aif;*.mid)|*.wav; *.mp3; *.aif; *.mid||";

}  // namespace velmora::app
