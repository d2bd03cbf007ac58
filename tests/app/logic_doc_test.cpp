#include <QAction>
#include <QFile>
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

struct Document {
    Document() : settings(store), frame(core, settings, mixer), doc(core, settings, frame) {}
    QString FrameText() { return qobject_cast<QLineEdit*>(frame.CtrlDlg()->Control(1022))->text(); }
    platform::MemorySettingsStore store;
    player::MixerVolume mixer;
    player::StoredSettings settings;
    app::PlayerCore core;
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
        d.frame.CtrlDlg()->StepFrame(+1);
        QCOMPARE(d.core.State().currentFrame, 1);
        // Chosen again from the recent list (the same full path, written another way): no load.
        QVERIFY(d.doc.OpenDocumentFile(folder + "/../again/a.bmp"));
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
        // The failed file heads the list and keeps the title.
        QCOMPARE(d.doc.RecentFiles(), (QStringList{folder + "/broken.wav", good}));
        QCOMPARE(d.store.ReadString("Recent File List", "File1"),
                 (folder + "/broken.wav").toStdString());
        QCOMPARE(d.store.ReadString("Recent File List", "File2"), good.toStdString());
        QCOMPARE(d.doc.Title(), QString("broken"));
        // The kind stays what the name said, though nothing is loaded.
        QCOMPARE(d.core.Kind(), loader::MediaKind::Sound);
        QVERIFY(d.core.Engine().Scene().tracks.empty());
        // Opening the good one again moves it to the front without doubling it.
        QVERIFY(d.doc.OpenDocumentFile(good));
        QCOMPARE(d.doc.RecentFiles(), (QStringList{good, folder + "/broken.wav"}));
        // The recent-file entries of the menu open through the same road.
        d.frame.OnCommand(57617);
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
        test::ModalCloser second(500);
        QVERIFY(!d.doc.OpenDocumentFile(folder + "/PLAIN.SCR"));
        QTest::qWait(600);
        QVERIFY(!second.seen());
    }

    void droppedFilesOpenInTurnAndTheLastStays() {
        Document d;
        const QString one = test::WriteBmp(test::FreshFolder("drop1") + "/one.bmp", 20, 20, 1);
        const QString two = test::WriteBmp(test::FreshFolder("drop2") + "/two.bmp", 20, 20, 2);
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
        QCOMPARE(closer.text(), QString("ﾄﾞｷｭﾒﾝﾄを開くことに失敗しました。"));
        QCOMPARE(d.core.Kind(), loader::MediaKind::Picture);
        QCOMPARE(d.doc.Title(), QString("kept"));
        QCOMPARE(d.doc.RecentFiles(), QStringList{folder + "/kept.bmp"});
    }
};

VELMORA_TEST_SUITE(DocTest);
#include "logic_doc_test.moc"
