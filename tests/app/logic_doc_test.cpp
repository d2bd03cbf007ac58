/*
 * Opens files through a document tied to a real main window and checks what then shows in the
 * title, the control bar, the canvas, the recent-file list and the messages. OpenDocumentFile()
 * leaves a file that is already open alone, while OpenMedia() loads it again; after a failed open
 * the earlier picture has to be on show still. A failure puts up a modal message, so a ModalCloser
 * is made before such an open and asked for the text afterwards. Each test has its own Document
 * and its own folders.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include "app/ctrl_dlg.h"
#include "app/main_frame.h"
#include "app/player_core.h"
#include "app/velmora_doc.h"
#include "app/velmora_view.h"
#include "platform/null/memory_settings_store.h"
#include "player/mixer_volume.h"
#include "player/stored_settings.h"
#include "test_support.h"

using namespace velmora;

namespace {

// Members are built in the order of declaration, whatever the constructor lists: the core, which
// has its own initialiser, exists before the frame, and the frame before the document. Destruction
// runs the other way, so the document goes while its window still exists.
struct Document {
    Document() : settings(store), frame(core, settings, mixer), doc(core, settings, frame) {}
    // The id has to name a line edit: the cast gives null for other controls, and the result is
    // used unchecked.
    QString FieldText(int id) {
        return qobject_cast<QLineEdit*>(frame.CtrlDlg()->Control(id))->text();
    }
    QString FrameText() { return FieldText(1022); }
    QString WidthText() { return FieldText(app::CCtrlDlg::kWidthField); }
    QString HeightText() { return FieldText(app::CCtrlDlg::kHeightField); }
    platform::MemorySettingsStore store;
    player::MixerVolume mixer;
    player::StoredSettings settings;
    app::PlayerCore core{test::SilentMedia()};
    app::CMainFrame frame;
    app::CVelmoraDoc doc;
};

}  // namespace

class DocTest : public QObject {
    Q_OBJECT
  private slots:
    void pictureOpensAtItsPlaceInTheFolder() {
        Document d;
        const QString folder = test::FreshFolder("slides");
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
            test::WriteBmp(folder + "/" + name, 40, 30, 0x808080);
        }
        QVERIFY(d.doc.OpenDocumentFile(folder + "/c.bmp"));
        QCOMPARE(d.core.Kind(), loader::MediaKind::Picture);
        // Opening one picture takes in its folder, and frames count from 0 here: a.bmp is 0, b.bmp
        // 1 and c.bmp 2.
        QCOMPARE(d.core.State().currentFrame, 2);
        QCOMPARE(d.FrameText(), QString("2"));
        QCOMPARE(qobject_cast<QSlider*>(d.frame.CtrlDlg()->Control(1038))->value(), 2);
        QCOMPARE(d.frame.windowTitle(), QString("c - Velmora"));
        QCOMPARE(d.doc.PathName(), folder + "/c.bmp");
    }

    void frameworkRoadDoesNotReloadTheOpenFileTheOpenCommandDoes() {
        Document d;
        const QString folder = test::FreshFolder("again");
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
            test::WriteBmp(folder + "/" + name, 40, 30, 0x808080);
        }
        QVERIFY(d.doc.OpenDocumentFile(folder + "/a.bmp"));
        // Steps off the opened picture as a marker: a reload would put the frame back to 0.
        d.frame.CtrlDlg()->StepFrame(+1);
        QCOMPARE(d.core.State().currentFrame, 1);
        // Chosen again from the recent list (the same full path, written another way): no load.
        QVERIFY(d.doc.OpenDocumentFile(folder + "/../again/a.bmp"));
        // The open reported success without loading. Paths are therefore compared in resolved
        // form, since the detour through the parent folder still names the open file.
        QCOMPARE(d.core.State().currentFrame, 1);
        // The Open command always loads.
        QVERIFY(d.doc.OpenMedia(folder + "/a.bmp"));
        QCOMPARE(d.core.State().currentFrame, 0);
    }

    void recentFilesAreAddedBeforeTheLoad() {
        Document d;
        const QString folder = test::FreshFolder("recent");
        const QString good =
            test::WriteBmp(test::FreshFolder("recent-good") + "/good.bmp", 20, 20, 0x112233);
        QFile broken(folder + "/broken.wav");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a sound at all");
        broken.close();

        QVERIFY(d.doc.OpenDocumentFile(good));
        test::ModalCloser closer;
        QVERIFY(!d.doc.OpenDocumentFile(folder + "/broken.wav"));
        QVERIFY(closer.seen());
        // The failed file heads the list; what is shown is the picture shown before, under its
        // own title.
        QCOMPARE(d.doc.RecentFiles(), (QStringList{folder + "/broken.wav", good}));
        // The list is written through to the store at once, newest first, under keys that count
        // from 1.
        QCOMPARE(d.store.ReadString("Recent File List", "File1"),
                 (folder + "/broken.wav").toStdString());
        QCOMPARE(d.store.ReadString("Recent File List", "File2"), good.toStdString());
        QCOMPARE(d.doc.Title(), QString("good"));
        QCOMPARE(d.core.Kind(), loader::MediaKind::Picture);
        // The good one is still the document's file: asked for again, it is not reloaded.
        QVERIFY(d.doc.OpenDocumentFile(good));
        // An open that loads nothing does not reorder the list, although the file asked for stands
        // second.
        QCOMPARE(d.doc.RecentFiles(), (QStringList{folder + "/broken.wav", good}));
        // Loaded again, it moves to the front without doubling it.
        QVERIFY(d.doc.OpenMedia(good));
        QCOMPARE(d.doc.RecentFiles(), (QStringList{good, folder + "/broken.wav"}));
        // The recent-file entries of the menu open through the same road.
        test::ModalCloser again;
        // This command picks the second entry, which is broken.wav now that the good picture has
        // moved ahead of it. The load fails again, but the file still goes to the front.
        d.frame.OnCommand(57617);
        QVERIFY(again.seen());
        QCOMPARE(d.doc.RecentFiles().front(), folder + "/broken.wav");
    }

    void screenSaverProgramThatCarriesNoWorkIsRefused() {
        Document d;
        const QString folder = test::FreshFolder("scr");
        QFile program(folder + "/plain.scr");
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write(QByteArray(512, 'M'));
        program.close();
        test::ModalCloser closer;
        QVERIFY(!d.doc.OpenDocumentFile(folder + "/plain.scr"));
        QTRY_VERIFY(closer.seen());
        QCOMPARE(closer.text(), QString("Quillonで作成された ｽｸﾘｰﾝ ｾｰﾊﾞ でないと開けません。"));
        QCOMPARE(d.core.Kind(), loader::MediaKind::None);
        // Upper case is not a Work extension: no such message for it.
        QFile::copy(folder + "/plain.scr", folder + "/PLAIN.SCR");
        test::ModalCloser second;
        QVERIFY(!d.doc.OpenDocumentFile(folder + "/PLAIN.SCR"));
        QTRY_VERIFY(second.seen());
        // Only the end is compared, because the path stands before the reason in this message.
        QVERIFY2(second.text().endsWith("この種類のファイルには対応していません。"),
                 qPrintable(second.text()));
        QCOMPARE(d.core.Kind(), loader::MediaKind::None);
    }

    void droppedFilesOpenInTurnAndTheLastStays() {
        Document d;
        const QString one = test::WriteBmp(test::FreshFolder("drop1") + "/one.bmp", 20, 20, 1);
        const QString two = test::WriteBmp(test::FreshFolder("drop2") + "/two.bmp", 20, 20, 2);
        // The web address has no local path: it is skipped, neither ending the run nor entering
        // the list. The two pictures open in the order of the drop, which leaves the last one at
        // the head of the list.
        d.frame.OnDropFiles({QUrl::fromLocalFile(one), QUrl("https://example.invalid/x.bmp"),
                             QUrl::fromLocalFile(two)});
        QCOMPARE(d.doc.PathName(), two);
        QCOMPARE(d.doc.RecentFiles(), (QStringList{two, one}));
        QCOMPARE(d.frame.windowTitle(), QString("two - Velmora"));
    }

    void missingFileKeepsWhatWasOpen() {
        Document d;
        const QString folder = test::FreshFolder("missing");
        QVERIFY(d.doc.OpenDocumentFile(test::WriteBmp(folder + "/kept.bmp", 20, 20, 0x445566)));
        test::ModalCloser closer;
        QVERIFY(!d.doc.OpenDocumentFile(folder + "/gone.spv"));
        QTRY_VERIFY(closer.seen());
        QCOMPARE(closer.text(), QString("ﾄﾞｷｭﾒﾝﾄを開くことに失敗しました。\n") + folder +
                                    "/gone.spv\nファイルが見つかりません。");
        QCOMPARE(d.core.Kind(), loader::MediaKind::Picture);
        QCOMPARE(d.doc.Title(), QString("kept"));
        // A file that does not exist is not entered in the list, while one that exists and fails
        // to load is.
        QCOMPARE(d.doc.RecentFiles(), QStringList{folder + "/kept.bmp"});
    }

    // Every way an open can fail, after a picture was shown: the user is told why, the program
    // goes on, and the window, its title, the control bar and the canvas still show the picture.
    void failedOpensKeepWhatWasShown_data() {
        // Qt Test runs the slot of the same name without _data once for each row, and QFETCH looks
        // the columns up by name, so names and types must agree in both.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("reason");
        // %1 stays open here; the test fills it with reason.arg(path), since the path is made only
        // there.
        const QString openFailed = "ﾄﾞｷｭﾒﾝﾄを開くことに失敗しました。\n%1\n";
        const QString corrupt = "%1\n         のプログラムは壊れています。";
        const QString damaged = openFailed + "ファイルが壊れているか、対応していない形式です。";
        QTest::newRow("missing") << "gone.spv"
                                 << "missing" << openFailed + "ファイルが見つかりません。";
        QTest::newRow("folder") << "works.spv"
                                << "folder"
                                << openFailed + "フォルダは開けません。ファイルを選んでください。";
        // The extension decides how a file is read: this is an intact bitmap, yet under a name
        // ending in .spv it is reported as a corrupt package.
        QTest::newRow("picture named as a package") << "photo.spv"
                                                    << "picture" << corrupt;
        QTest::newRow("package with a wrong trailer") << "broken.spv"
                                                      << "bad trailer" << corrupt;
        QTest::newRow("package cut in half") << "half.spv"
                                             << "half" << corrupt;
        QTest::newRow("damaged movie") << "clip.avi"
                                       << "garbage" << damaged;
        QTest::newRow("damaged sound") << "tune.wav"
                                       << "garbage" << damaged;
        QTest::newRow("damaged picture") << "photo.bmp"
                                         << "garbage" << damaged;
        QTest::newRow("unsupported kind")
            << "notes.txt"
            << "garbage" << openFailed + "この種類のファイルには対応していません。";
    }
    void failedOpensKeepWhatWasShown() {
        QFETCH(QString, name);
        QFETCH(QString, shape);
        QFETCH(QString, reason);
        Document d;
        d.frame.show();
        // Without an exposed window the view might not have painted yet when its image is read
        // below.
        QVERIFY(QTest::qWaitForWindowExposed(&d.frame));
        const QString keptFolder = test::FreshFolder("kept-" + shape);
        const QString kept = test::WriteBmp(keptFolder + "/kept.bmp", 20, 10, 0x445566);
        QVERIFY(d.doc.OpenDocumentFile(kept));
        // Several rows share the shape garbage, so the file's name goes into the folder's name too
        // and keeps their folders apart.
        const QString path = test::FreshFolder("failing-" + shape + "-" + name) + "/" + name;
        WriteShape(path, shape);

        test::ModalCloser closer;
        QVERIFY(!d.doc.OpenDocumentFile(path));
        QVERIFY(closer.seen());
        QCOMPARE(closer.text(), reason.arg(path));
        QCOMPARE(d.core.Kind(), loader::MediaKind::Picture);
        QCOMPARE(d.doc.Title(), QString("kept"));
        QCOMPARE(d.frame.windowTitle(), QString("kept - Velmora"));
        QCOMPARE(d.doc.currentMediaPath, kept);
        // The size fields have to hold the kept picture's 20 x 10, not values left by the load
        // that failed.
        QCOMPARE(d.WidthText(), QString("20"));
        QCOMPARE(d.HeightText(), QString("10"));
        const QImage& shown = d.frame.View()->FrameImage();
        QCOMPARE(shown.pixel(shown.rect().center()), qRgb(0x44, 0x55, 0x66));
        // Asked for again, the picture is not reloaded: it is what the document shows.
        QCOMPARE(d.doc.PathName(), kept);
    }

    void failedOpenWithNothingBeforeShowsTheEmptyState() {
        Document d;
        d.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d.frame));
        const QString folder = test::FreshFolder("nothing-before");
        WriteShape(folder + "/clip.avi", "garbage");
        test::ModalCloser closer;
        QVERIFY(!d.doc.OpenDocumentFile(folder + "/clip.avi"));
        QVERIFY(closer.seen());
        QCOMPARE(d.core.Kind(), loader::MediaKind::None);
        QCOMPARE(d.frame.windowTitle(), QString("無題 - Velmora"));
        QCOMPARE(d.WidthText(), QString("0"));
        // The frame field is empty, not 0 as the width is; QString() compares equal to any empty
        // text.
        QCOMPARE(d.FrameText(), QString());
        auto* slider = qobject_cast<QSlider*>(d.frame.CtrlDlg()->Control(1038));
        QCOMPARE(slider->maximum(), 0);
        QVERIFY(!d.frame.Action(1040)->isEnabled());
        QVERIFY(d.doc.PathName().isEmpty());
    }

    void soundAfterAPictureShowsNoPicture() {
        Document d;
        d.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d.frame));
        const QString folder = test::FreshFolder("sound-after");
        QVERIFY(d.doc.OpenDocumentFile(test::WriteBmp(folder + "/red.bmp", 64, 48, 0xFF0000)));
        const QImage& shown = d.frame.View()->FrameImage();
        QCOMPARE(shown.pixel(shown.rect().center()), qRgb(255, 0, 0));
        QVERIFY(d.doc.OpenDocumentFile(test::WriteWav(folder + "/quiet.wav", 300)));
        QCOMPARE(d.core.Kind(), loader::MediaKind::Sound);
        // The image is asked for anew after the open. With no picture to show, its centre has to
        // be the view's own background colour and not the red from before.
        const QImage& now = d.frame.View()->FrameImage();
        QCOMPARE(now.pixel(now.rect().center()),
                 d.frame.View()->palette().color(QPalette::Base).rgb());
    }

  private:
    // The file a failing case opens.
    static void WriteShape(const QString& path, const QString& shape) {
        if (shape == "missing") {
            return;
        }
        if (shape == "folder") {
            QDir().mkpath(path);
            return;
        }
        if (shape == "picture") {
            test::WriteBmp(path, 8, 8, 0x00FF00);
            return;
        }
        // This filler is what the shape garbage gets; the two package shapes below replace it with
        // an altered copy of the demo Work.
        QByteArray bytes(4096, '\x5a');
        if (shape == "bad trailer" || shape == "half") {
            QFile demo(VELMORA_DEMO_WORK);
            // QVERIFY returns from this helper only: the failure is recorded, but the calling test
            // runs on.
            QVERIFY(demo.open(QIODevice::ReadOnly));
            bytes = demo.readAll();
            // Guards the arithmetic below: the last 7 bytes are a 4-byte offset and the 3 letters
            // END, so in a file of 1000 bytes the offset fills bytes 993 to 996, counted from 0.
            // Cutting the file in half loses that trailer altogether.
            QVERIFY(bytes.endsWith("END"));
            if (shape == "half") {
                bytes.truncate(bytes.size() / 2);
            } else {
                // The 32-bit offset before "END" points at the marker; now it points nowhere.
                bytes.replace(bytes.size() - 7, 4, QByteArray("\x01\x02\x03\x04", 4));
            }
        }
        // The destructor flushes and closes the file on return, before the test opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

VELMORA_TEST_SUITE(DocTest);
#include "logic_doc_test.moc"
