// The player in real windows on a private X server: the demo Work drawn and played through the
// real key, full screen on and off, the empty state, and settings that outlive the program.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include "app/ctrl_dlg.h"
#include "app/full_screen_dlg.h"
#include "app/main_frame.h"
#include "app/player_core.h"
#include "app/velmora_app.h"
#include "app/velmora_doc.h"
#include "app/velmora_view.h"
#include "test_support.h"

using namespace velmora;

namespace {

// The demo Work's background colour (its COLORREF 0x402010 is red 0x10, green 0x20, blue 0x40).
const QRgb kDemoBackground = qRgb(0x10, 0x20, 0x40);

QImage GrabOnScreen(QWidget* widget) {
    return widget->screen()
        ->grabWindow(widget->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

int FrameField(app::CMainFrame* frame) {
    auto* field = qobject_cast<QLineEdit*>(frame->CtrlDlg()->Control(1022));
    return field->text().toInt();
}

QString ShotPath(const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SHOT_DIR");
    return folder.isEmpty() ? QString() : folder + "/" + name + ".png";
}

void Keep(const QImage& image, const QString& name) {
    if (!ShotPath(name).isEmpty()) {
        image.save(ShotPath(name));
    }
}

// Keys reach the window only once it is on screen and has the focus.
bool ShownAndActive(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window)) {
        return false;
    }
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// F in the view, then the full-screen window once it is on screen and drawn; null if it is not.
app::CFullScreenDlg* EnterFullScreen(app::CMainFrame* frame) {
    QTest::keyClick(frame->View(), Qt::Key_F);
    app::CFullScreenDlg* full = frame->View()->FullScreenWindow();
    if (full == nullptr || !QTest::qWaitForWindowExposed(full)) {
        return nullptr;
    }
    QTest::qWait(300);
    return full;
}

}  // namespace

class WindowPlayerTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY2(QFile::exists(VELMORA_DEMO_WORK), "the demo Work is built with the program");
    }

    void emptyStateShowsTheProductText() {
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding"}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QTest::qWait(300);
        const QImage shot = GrabOnScreen(frame->View()->viewport());
        Keep(GrabOnScreen(frame), "empty-state");
        // Black text in the top rows, on white; white below the three lines.
        int dark = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 300; ++x) {
                dark += qGray(shot.pixel(x, y)) < 80 ? 1 : 0;
            }
        }
        QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
        QCOMPARE(shot.pixel(shot.width() - 5, shot.height() - 5), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(5, 70), qRgb(255, 255, 255));
        QCOMPARE(frame->windowTitle(), QString("無題 - Velmora"));
    }

    void demoWorkPlaysWithTheKeyP() {
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding", VELMORA_DEMO_WORK}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(ShownAndActive(frame));
        QCOMPARE(frame->windowTitle(), QString("demo - Velmora"));
        QCOMPARE(application.Core().Kind(), loader::MediaKind::Work);
        QTest::qWait(200);
        QCOMPARE(FrameField(frame), 1);
        const QImage first = GrabOnScreen(frame->View()->viewport());
        Keep(GrabOnScreen(frame), "demo-frame-1");
        QVERIFY(Near(first.pixel(2, 2), kDemoBackground));

        QTest::keyClick(frame->View(), Qt::Key_P);
        QCOMPARE(frame->View()->isPlaying, 1);
        QCOMPARE(application.Core().State().playState, 1);
        QTest::qWait(1500);
        const int playedTo = FrameField(frame);
        // 20 frames a second for 1.5 s.
        QVERIFY2(playedTo > 10 && playedTo < 60, qPrintable(QString::number(playedTo)));
        const QImage later = GrabOnScreen(frame->View()->viewport());
        Keep(GrabOnScreen(frame), "demo-playing");
        QVERIFY(Near(later.pixel(2, 2), kDemoBackground));
        QVERIFY(later != first);  // the objects moved

        QTest::keyClick(frame->View(), Qt::Key_S);
        QCOMPARE(frame->View()->isPlaying, 0);
        const int stoppedAt = FrameField(frame);
        QTest::qWait(400);
        QCOMPARE(FrameField(frame), stoppedAt);
        QVERIFY(frame->Action(1040)->isEnabled());
        QVERIFY(!frame->Action(1041)->isEnabled());
    }

    void fullScreenOnAndOff() {
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding", VELMORA_DEMO_WORK}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(ShownAndActive(frame));
        QTest::keyClick(frame->View(), Qt::Key_P);
        QTest::qWait(500);
        QVERIFY(application.Core().State().currentFrame > 4);

        QTest::keyClick(frame->View(), Qt::Key_F);
        // A Work is loaded again for the full screen: it starts over from its first frame.
        QVERIFY2(application.Core().State().currentFrame <= 2,
                 qPrintable(QString::number(application.Core().State().currentFrame)));
        app::CFullScreenDlg* full = frame->View()->FullScreenWindow();
        QVERIFY(full != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(full));
        QTRY_COMPARE(full->geometry(), full->screen()->geometry());
        QVERIFY(application.Core().State().fullScreen);
        // The Work was reloaded for the full screen and goes on playing from its start.
        QCOMPARE(frame->View()->isPlaying, 1);
        QTest::qWait(500);
        const QImage screen = full->screen()->grabWindow(0).toImage();
        Keep(screen, "full-screen");
        // 640 x 480 scaled onto 1024 x 768 fills the screen: the Work's background everywhere
        // its objects are not, up to the screen's corners.
        QVERIFY(Near(screen.pixel(3, 3), kDemoBackground));
        QVERIFY(Near(screen.pixel(screen.width() - 3, 3), kDemoBackground));
        QVERIFY(frame->Action(32787)->isChecked());

        // F in the full-screen window leaves it; the Work plays on in the window.
        QTest::keyClick(full, Qt::Key_F);
        QTRY_VERIFY(frame->View()->FullScreenWindow() == nullptr);
        QVERIFY(!application.Core().State().fullScreen);
        QCOMPARE(frame->View()->isPlaying, 1);
        QTest::qWait(300);
        QVERIFY(Near(GrabOnScreen(frame->View()->viewport()).pixel(2, 2), kDemoBackground));

        // P in the full-screen window goes straight to the view: playing, it stops.
        QTest::keyClick(frame->View(), Qt::Key_F);
        full = frame->View()->FullScreenWindow();
        QVERIFY(full != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(full));
        QTest::keyClick(full, Qt::Key_P);
        QCOMPARE(frame->View()->isPlaying, 0);
        QTest::keyClick(full, Qt::Key_Escape);
        QTRY_VERIFY(frame->View()->FullScreenWindow() == nullptr);

        // Closed by the desktop, the full-screen window ends full screen the same way.
        QTest::keyClick(frame->View(), Qt::Key_F);
        full = frame->View()->FullScreenWindow();
        QVERIFY(full != nullptr);
        full->close();
        QTRY_VERIFY(frame->View()->FullScreenWindow() == nullptr);
        QVERIFY(!application.Core().State().fullScreen);
    }

    void pictureStaysLoadedInFullScreen() {
        const QString folder = test::FreshFolder("full-picture");
        const QString picture = test::WriteBmp(folder + "/red.bmp", 320, 160, 0xFF0000);
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding", picture}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(ShownAndActive(frame));
        QTest::qWait(200);
        app::CFullScreenDlg* full = EnterFullScreen(frame);
        QVERIFY(full != nullptr);
        QCOMPARE(application.Core().Kind(), loader::MediaKind::Picture);
        // Scaled to fit as a Work is: 320 x 160 on 1024 x 768 is limited by the width, 3.2
        // times, so 1024 x 512 from y = 384 - 256, on black above and below.
        QImage screen = full->screen()->grabWindow(0).toImage();
        Keep(screen, "full-screen-picture");
        QVERIFY(Near(screen.pixel(screen.rect().center()), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(2, 384), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(1021, 130), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(1021, 637), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(3, 125), qRgb(0, 0, 0)));
        QVERIFY(Near(screen.pixel(3, 642), qRgb(0, 0, 0)));
        QTest::keyClick(full, Qt::Key_Escape);
        QTRY_VERIFY(frame->View()->FullScreenWindow() == nullptr);
        QCOMPARE(application.Core().Kind(), loader::MediaKind::Picture);
        QTest::qWait(200);
        const QImage window = GrabOnScreen(frame->View()->viewport());
        QVERIFY(Near(window.pixel(window.rect().center()), qRgb(255, 0, 0)));

        // Whole multiples only: 3 times, 960 x 480 from (32, 144), with a black border.
        application.Settings().SetFullScreenScaling(player::ScreenScaling::WholeMultiples);
        full = EnterFullScreen(frame);
        QVERIFY(full != nullptr);
        screen = full->screen()->grabWindow(0).toImage();
        Keep(screen, "full-screen-picture-whole-multiples");
        QVERIFY(Near(screen.pixel(screen.rect().center()), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(34, 146), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(989, 621), qRgb(255, 0, 0)));
        QVERIFY(Near(screen.pixel(29, 384), qRgb(0, 0, 0)));
        QVERIFY(Near(screen.pixel(994, 384), qRgb(0, 0, 0)));
        QVERIFY(Near(screen.pixel(512, 141), qRgb(0, 0, 0)));
        QVERIFY(Near(screen.pixel(512, 626), qRgb(0, 0, 0)));
        QTest::keyClick(full, Qt::Key_Escape);
        QTRY_VERIFY(frame->View()->FullScreenWindow() == nullptr);
        application.Settings().SetFullScreenScaling(player::ScreenScaling::Nearest);
    }

    void commandLinePictureUsesTheBuiltInTimeUntilPlay() {
        const QString folder = test::FreshFolder("slides-time");
        for (const char* name : {"a.bmp", "b.bmp"}) {
            test::WriteBmp(folder + "/" + name, 32, 32, 0x00FF00);
        }
        {
            app::CVelmoraApp first;
            first.Settings().SetGraphicFrameTime(300);
        }
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding", folder + "/a.bmp"}));
        QVERIFY(QTest::qWaitForWindowExposed(application.MainFrame()));
        QCOMPARE(application.Core().State().msPerFrame, 1000.0);
        QCOMPARE(application.Core().State().pictureFrameTime, 300u);
        application.MainFrame()->OnCommand(1040);
        QCOMPARE(application.Core().State().msPerFrame, 300.0);
        application.MainFrame()->OnCommand(1041);
        application.Settings().SetGraphicFrameTime(1000);
    }

    void settingsSurviveARestart() {
        {
            app::CVelmoraApp application;
            QVERIFY(application.InitInstance({"velmora", "-Embedding"}));
            app::CMainFrame* frame = application.MainFrame();
            QVERIFY(QTest::qWaitForWindowExposed(frame));
            QVERIFY(frame->statusBar()->isVisible());
            frame->OnCommand(59393);
            QTest::mouseClick(qobject_cast<QWidget*>(frame->CtrlDlg()->Control(1032)),
                              Qt::LeftButton);
            QVERIFY(frame->CtrlDlg()->IsExtended());
            QTest::qWait(200);
            Keep(GrabOnScreen(frame), "extended-bar");
        }
        app::CVelmoraApp again;
        QVERIFY(again.InitInstance({"velmora", "-Embedding"}));
        QVERIFY(QTest::qWaitForWindowExposed(again.MainFrame()));
        QVERIFY(!again.MainFrame()->statusBar()->isVisible());
        QVERIFY(again.MainFrame()->CtrlDlg()->IsExtended());
        // The bar's rectangle was written when the first window went.
        QVERIFY(again.Settings().ReadCtrlDlgRect().left != -5000);
        again.MainFrame()->OnCommand(59393);
        QTest::mouseClick(qobject_cast<QWidget*>(again.MainFrame()->CtrlDlg()->Control(1032)),
                          Qt::LeftButton);
        QTest::qWait(200);
        Keep(GrabOnScreen(again.MainFrame()), "compact-bar");
    }
};

VELMORA_TEST_SUITE(WindowPlayerTest);
#include "window_player_test.moc"
