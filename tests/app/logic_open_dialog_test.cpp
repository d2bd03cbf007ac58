/*
 * Checks the open dialog in three layers: the choice of the start folder, the conversion of the
 * filter text, and the dialog itself with its effect on the stored folder. The first two are plain
 * functions tested by value, with the folder check passed in as a function. The dialog blocks its
 * caller, so the action that will answer it is registered before it is shown.
 */
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/open_file_dialog.h"
#include "platform/null/memory_settings_store.h"
#include "player/stored_settings.h"
#include "test_support.h"

using namespace velmora;

class OpenDialogTest : public QObject {
    Q_OBJECT
  private slots:
    // The arguments are the remembered folder, a file name and a default path, followed by the
    // test for existence. Each case changes one of them to show which one wins.
    void startFolderRules() {
        // Folders are handled with a slash at the end, and the results are compared in that form.
        const QString works = test::FreshFolder("works") + "/";
        const QString other = test::FreshFolder("other") + "/";
        auto exists = [](const QString& folder) { return QDir(folder).exists(); };
        // The remembered folder is used when it still exists.
        auto start = app::ComputeOpenDialogStart(works, "", "", exists);
        QCOMPARE(start.folder, works);
        QVERIFY(start.presetFile.isEmpty());
        // A folder that is gone is forgotten; the default path's folder takes its place.
        start = app::ComputeOpenDialogStart(works + "gone/", "", other + "x.spv", exists);
        QCOMPARE(start.folder, other);
        // With the remembered folder gone and no default path, the start folder is left empty.
        start = app::ComputeOpenDialogStart(works + "gone/", "", "", exists);
        QCOMPARE(start.folder, QString());
        // A file name that names a folder starts there, without a preset name.
        start = app::ComputeOpenDialogStart(works, other, "", exists);
        // A folder given as the file name wins even over a remembered folder that exists.
        QCOMPARE(start.folder, other);
        QVERIFY(start.presetFile.isEmpty());
        // A file name is preset; the remembered folder stays the start.
        start = app::ComputeOpenDialogStart(works, "demo.spv", "", exists);
        QCOMPARE(start.folder, works);
        QCOMPARE(start.presetFile, QString("demo.spv"));
    }

    // The single filter text is split into one entry per file group, in the form Qt expects: a
    // title, then the patterns in brackets with spaces between them.
    void filterBecomesNameFilters() {
        const QStringList filters = app::FilterToNameFilters(app::kOpenDialogFilter);
        QCOMPARE(filters.size(), 5);
        QCOMPARE(filters[0],
                 QString("All Files Ext (*.scr *.sav *.spv *.bmp *.jpg *.gif *.png *.avi *.asf "
                         "*.mpg *.mov *.qt *.wav *.mp3 *.aif *.mid)"));
        // The title already has its own brackets with semicolons. They stay as part of the label,
        // and the patterns follow a second time in Qt's form.
        QCOMPARE(filters[1], QString("Quillon Files(*.scr;*.sav;*.spv) (*.scr *.sav *.spv)"));
        QVERIFY(filters[3].startsWith("Movie Files(*.avi;*.asf;*.mpg;*.mov;*.qt) ("));
        QVERIFY(!filters.join(' ').contains("*.mpeg"));
        QCOMPARE(app::FolderOfFile("/w/sub/a.spv"), QString("/w/sub/"));
        // A bare name has no folder part, so the result is empty rather than the current
        // directory.
        QCOMPARE(app::FolderOfFile("a.spv"), QString());
    }

    void dialogRemembersTheFolderOnOkAndKeepsItOnCancel() {
        platform::MemorySettingsStore store;
        player::StoredSettings settings(store);
        const QString folder = test::FreshFolder("pick");
        // An empty file is enough, since the dialog only returns a path and nothing here loads it.
        // The temporary QFile closes it at the end of the statement.
        QFile(folder + "/pic.bmp").open(QIODevice::WriteOnly);
        settings.SetCVelmoraDocFiles((folder + "/").toStdString());

        QString seenTitle, seenFolder;
        QStringList seenFilters;
        // OK on the file: the dialog starts in the remembered folder with the exact title.
        test::WhenModal([&](QWidget* modal) {
            // The values are copied out while the dialog is open and compared after it has closed,
            // because the dialog no longer exists by then.
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                return false;
            }
            seenTitle = dialog->windowTitle();
            seenFolder = dialog->directory().absolutePath();
            seenFilters = dialog->nameFilters();
            // Typed into the dialog's name field and confirmed, as a user would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr) {
                return false;
            }
            name->setText(folder + "/pic.bmp");
            QTest::keyClick(name, Qt::Key_Return);
            // If the key press didn't close the dialog, it is rejected here. The test then fails
            // on the return value instead of hanging.
            if (dialog->isVisible()) {
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            }
            return true;
        });
        QString file;
        QVERIFY(app::ShowOpenFileDialog(nullptr, settings, "Settings", "CVelmoraDocFiles", file,
                                        app::kOpenDialogFilter, "", app::kOpenDialogTitle));
        QCOMPARE(seenTitle, QString("Velmora Open"));
        // Qt reports the directory without a slash at the end, while the stored setting keeps it,
        // hence the two different comparisons.
        QCOMPARE(seenFolder, folder);
        QCOMPARE(seenFilters.size(), 5);
        QCOMPARE(file, folder + "/pic.bmp");
        QCOMPARE(QString::fromStdString(settings.CVelmoraDocFiles()), folder + "/");

        // Cancel: false, and the remembered folder survives.
        settings.SetCVelmoraDocFiles("/nowhere/");
        test::WhenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog != nullptr) {
                dialog->reject();
            }
            return dialog != nullptr;
        });
        QString none;
        QVERIFY(!app::ShowOpenFileDialog(nullptr, settings, "Settings", "CVelmoraDocFiles", none,
                                         app::kOpenDialogFilter, "", app::kOpenDialogTitle));
        // The output stays untouched on cancel, so a caller can't mistake an old or partial name
        // for a choice.
        QVERIFY(none.isEmpty());
        QCOMPARE(settings.CVelmoraDocFiles(), std::string("/nowhere/"));
    }
};

VELMORA_TEST_SUITE(OpenDialogTest);
#include "logic_open_dialog_test.moc"
