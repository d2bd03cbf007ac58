/*
 * Makes Velmora the default program for groups of file types. A click passes the button's number
 * to BindGroup, which takes that group's extensions, finds the MIME type of each and hands one
 * xdg-mime call per type found to the binder. The binder can be replaced through the constructor,
 * so the same path can run without starting a process.
 */
#include "app/os_settings_dlg.h"

#include <QGroupBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

COsSettingsDlg::COsSettingsDlg(QWidget* parent, Binder bind)
    : QDialog(parent), bind_(std::move(bind)) {
    setObjectName("COsSettingsDlg");
    setWindowTitle(QString::fromUtf8("OS設定"));
    if (!bind_) {
        // No shell: the program and its arguments go to the process as they are.
        bind_ = [](const QString& program, const QStringList& arguments) {
            // The process object is local and Qt kills a process still running when its object is
            // destroyed, hence the wait, which blocks the dialog for up to 10 seconds per binding.
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(10000);
        };
    }
    auto* group = new QGroupBox(QString::fromUtf8("ファイルを開くとVelmoraを起動"), this);
    auto* groupLayout = new QVBoxLayout(group);
    const struct {
        // These numbers must match the cases in ExtensionsOf; an unknown one gives an empty list
        // and binds nothing.
        int id;
        const char* text;
    } buttons[] = {{1045, "画像ファイル(.bmp,jpg,gif,.png)"},
                   {1046, "動画ファイル(.avi,.asf,mpg,mpeg,mov,qt)"},
                   {1047, "音声ファイル(.wav,mp3,aif,mid)"}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text), group);
        button->setObjectName(QString::number(b.id));
        // Buttons in a QDialog are otherwise auto-default, and Enter could then start a binding.
        button->setAutoDefault(false);
        button->setMinimumWidth(button->sizeHint().width() + 24);
        // The id is copied into the lambda because b is gone once the loop ends.
        connect(button, &QPushButton::clicked, this, [this, id = b.id] { BindGroup(id); });
        groupLayout->addWidget(button);
    }
    auto* close = new QPushButton(QString::fromUtf8("終了"), this);
    close->setObjectName("2");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(close, 0, Qt::AlignRight);
    setFixedSize(sizeHint());
}

QStringList COsSettingsDlg::ExtensionsOf(int buttonId) {
    switch (buttonId) {
        case 1045:
            return {".bmp", ".jpg", ".gif", ".png"};
        case 1046:
            return {".avi", ".asf", ".mpg", ".mpeg", ".mov", ".qt"};
        case 1047:
            return {".wav", ".mp3", ".aif", ".mid"};
        default:
            return {};
    }
}

QString COsSettingsDlg::MimeTypeOf(const QString& extension) {
    // Only the made-up name, such as "file.bmp", is matched; no file needs to exist. Qt answers an
    // unknown extension with its default type, which becomes an empty string here.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile("file" + extension, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QString() : type.name();
}

void COsSettingsDlg::BindGroup(int buttonId) {
    for (const QString& extension : ExtensionsOf(buttonId)) {
        const QString mime = MimeTypeOf(extension);
        // Skipping empty results keeps Velmora from being bound to the catch-all type. Extensions
        // that share a type simply repeat the same binding.
        if (!mime.isEmpty()) {
            bind_("xdg-mime", {"default", kDesktopEntry, mime});
        }
    }
}

}  // namespace velmora::app
