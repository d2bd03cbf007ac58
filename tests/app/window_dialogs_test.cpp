// The player's menus, dialogs and splash window on a real screen: where they appear, what they
// say, and (with VELMORA_SHOT_DIR set) pictures of them to look at.
#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/main_frame.h"
#include "app/splash_window.h"
#include "app/velmora_app.h"
#include "app/velmora_view.h"
#include "test_support.h"

using namespace velmora;

namespace {

// Window id 0 grabs the whole screen, so the picture also shows where the widget stands. Without
// VELMORA_SHOT_DIR nothing is written.
void Keep(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SHOT_DIR");
    if (!folder.isEmpty()) {
        widget->screen()->grabWindow(0).save(folder + "/" + name + ".png");
    }
}

// Searches the whole tree of children, not just the direct ones, and skips labels without text,
// such as those that show a picture.
QStringList LabelTexts(QWidget* widget) {
    QStringList texts;
    for (auto* label : widget->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts;
}

}  // namespace

// Each test starts its own CVelmoraApp with a command line and reaches the windows through its
// main frame. Where a call blocks in a menu or dialog, the code that inspects and closes it is
// scheduled first and passes its findings out through locals captured by reference.
class WindowDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void splashShowsCentredAndGoesAfterThreeQuartersOfASecond() {
        app::CVelmoraApp application;
        // The splash is expected in a start without -Embedding, which the other tests here pass.
        QVERIFY(application.InitInstance({"velmora"}));
        app::CSplashWnd* splash = app::CSplashWnd::Current();
        QVERIFY(splash != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        // The centre is that of the full screen geometry, not of the area left free by desktop
        // panels.
        QCOMPARE(splash->geometry().center(), splash->screen()->geometry().center());
        // Long enough for the splash to be painted, and well short of the time at which it goes by
        // itself.
        QTest::qWait(150);
        Keep(splash, "splash");
        QTRY_VERIFY_WITH_TIMEOUT(app::CSplashWnd::Current() == nullptr, 2000);

        // A key press ends it at once.
        app::CSplashWnd::ShowSplashScreen(application.MainFrame());
        QVERIFY(app::CSplashWnd::Current() != nullptr);
        // The key goes to the main frame and not to the splash, so a key press elsewhere in the
        // program has to end it.
        QTest::keyClick(application.MainFrame(), Qt::Key_Shift);
        // 300 ms is less than the three quarters of a second the splash stays up, so its own
        // timeout cannot make this pass.
        QTRY_VERIFY_WITH_TIMEOUT(app::CSplashWnd::Current() == nullptr, 300);
    }

    void popupMenuOpensBesideTheViewCorner() {
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding", VELMORA_DEMO_WORK}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QMenu* popup = frame->PopupMenu();
        QPoint shownAt;
        // Scheduled before the event is sent, because the menu blocks until it is closed. The
        // position has to be read while the menu is still up.
        QTimer::singleShot(300, [&] {
            shownAt = popup->pos();
            Keep(popup, "popup-menu");
            popup->close();
        });
        QWidget* viewport = frame->View()->viewport();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0),
                              viewport->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(viewport, &key);
        // The event carries the viewport's corner (0, 0), and the menu opens 5 pixels to the right
        // of it and below it. sendEvent has returned by now, so shownAt is filled.
        QCOMPARE(shownAt, viewport->mapToGlobal(QPoint(5, 5)));
        QVERIFY(popup->actions()[0]->isEnabled());   // play: a Work is open, stopped
        QVERIFY(!popup->actions()[1]->isEnabled());  // stop
    }

    // A pane shows its lock as on by being enabled. Both events carry Qt::NoModifier, so the state
    // has to come from the native modifier bits.
    void lockPanesFollowTheKeyboardState() {
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding"}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        auto* caps = frame->statusBar()->findChild<QLabel*>("CAP");
        auto* num = frame->statusBar()->findChild<QLabel*>("NUM");
        QVERIFY(caps && num);
        QVERIFY(!caps->isEnabled() && !num->isEnabled());
        // An X key event with Caps Lock (lock bit) and Num Lock (second modifier) on.
        QKeyEvent both(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, 38, 0x02 | 0x10, "a");
        QApplication::sendEvent(frame->View(), &both);
        QVERIFY(caps->isEnabled() && num->isEnabled());
        // With 0x10 alone the Caps Lock pane must go off while the other stays on: an event sets
        // both panes to the state it carries and does not toggle them. The first event was a
        // release and this one is a press, so both kinds count.
        QKeyEvent numOnly(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 38, 0x10, "a");
        QApplication::sendEvent(frame->View(), &numOnly);
        QVERIFY(!caps->isEnabled() && num->isEnabled());
    }

    // Opens the menu and the dialogs one after another on the same frame. Each has to be closed by
    // its own callback before the next can start.
    void fileMenuAndDialogs() {
        app::CVelmoraApp application;
        QVERIFY(application.InitInstance({"velmora", "-Embedding"}));
        app::CMainFrame* frame = application.MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));

        QMenu* graphic = frame->menuBar()->actions()[3]->menu();
        // exec blocks until the menu closes, so the closing is scheduled before it.
        QTimer::singleShot(300, [&] {
            Keep(graphic, "graphic-menu");
            graphic->close();
        });
        graphic->exec(frame->mapToGlobal(QPoint(180, 20)));

        QStringList about;
        int aboutWidth = 0;
        // Must be set up before OnCommand, which does not return until the dialog has ended. The
        // strings checked afterwards are filled in here.
        test::WhenModal([&](QWidget* modal) {
            // Gives the box time to be laid out and painted before its width is read and its
            // picture taken.
            QTest::qWait(100);
            about = LabelTexts(modal);
            // The title is added to the label texts so that the same list can be searched for it.
            about << modal->windowTitle();
            aboutWidth = modal->width();
            Keep(modal, "about-box");
            qobject_cast<QDialog*>(modal)->accept();
            return true;
        });
        frame->OnCommand(57664);
        QVERIFY(about.contains("Velmora Version " VELMORA_VERSION));
        QVERIFY(about.contains("Quillon用プレイヤー"));
        QVERIFY(about.contains("Velmoraのﾊﾞｰｼﾞｮﾝ情報"));
        // The box is wide enough for its title beside the title bar's buttons.
        QVERIFY2(aboutWidth > QFontMetrics(QApplication::font())
                                      .horizontalAdvance(QString("Velmoraのﾊﾞｰｼﾞｮﾝ情報")) +
                                  100,
                 qPrintable(QString::number(aboutWidth)));

        QStringList settings;
        test::WhenModal([&](QWidget* modal) {
            QTest::qWait(100);
            settings = LabelTexts(modal);
            Keep(modal, "settings-dialog");
            // Rejecting leaves the settings as they were for the tests that follow.
            qobject_cast<QDialog*>(modal)->reject();
            return true;
        });
        frame->OnCommand(144);
        QVERIFY(settings.contains("次の画像への更新時間"));
        QVERIFY(settings.contains("(1000ms=1秒)"));

        QString openTitle;
        QStringList openFilters;
        // A folder with a subfolder and a Work in it, so that each column has something to show.
        const QString shown = test::FreshFolder("open-dialog-folder");
        QDir(shown).mkdir("Works of a long folder name");
        test::WriteBmp(shown + "/picture.bmp", 4, 4, 0x123456);
        QStringList types;
        QStringList cutTexts;
        test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // Another modal window may be found first. Returning false leaves it alone and keeps
            // the poll waiting for the file dialog.
            if (dialog == nullptr) {
                return false;
            }
            dialog->setDirectory(shown);
            // The file system model reads a folder in the background, so the rows and column
            // widths need time to settle.
            QTest::qWait(600);
            openTitle = dialog->windowTitle();
            openFilters = dialog->nameFilters();
            // This is the object name of the detail list in Qt's own file dialog. If it is not
            // found, types stays empty and the check for the folder type fails with an empty list.
            auto* details = dialog->findChild<QTreeView*>("treeView");
            if (details != nullptr) {
                const QAbstractItemModel* model = details->model();
                const QModelIndex root = details->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row) {
                    for (int column = 0; column < model->columnCount(root); ++column) {
                        const QString text = model->index(row, column, root).data().toString();
                        // In Qt's file system model column 2 is the type, after name and size.
                        if (column == 2) {
                            types << text;
                        }
                        // A text elided by its column would be shorter than the column needs.
                        const int needed = details->fontMetrics().horizontalAdvance(text);
                        // Hidden columns are passed over. A text 120 pixels wide in a column of
                        // 100 would be collected here and named in the failure message.
                        if (!details->isColumnHidden(column) &&
                            details->columnWidth(column) < needed) {
                            cutTexts << text;
                        }
                    }
                }
            }
            Keep(modal, "open-dialog");
            dialog->reject();
            return true;
        });
        // The menu and the dialogs before this may have taken the focus, and the key click needs
        // the frame to be active again.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame->View(), Qt::Key_O, Qt::ControlModifier);
        // The key click returns after the dialog has been rejected, so the title and the filters
        // are already known.
        QCOMPARE(openTitle, QString("Velmora Open"));
        QCOMPARE(openFilters.size(), 5);
        // The type column speaks Japanese too, and nothing in the list is cut off.
        QVERIFY2(types.contains("フォルダー"), qPrintable(types.join(", ")));
        QVERIFY2(types.contains("BMP ファイル"), qPrintable(types.join(", ")));
        QVERIFY2(cutTexts.isEmpty(), qPrintable(cutTexts.join(", ")));

        QString osTitle;
        test::WhenModal([&](QWidget* modal) {
            QTest::qWait(100);
            osTitle = modal->windowTitle();
            Keep(modal, "os-settings-dialog");
            qobject_cast<QDialog*>(modal)->reject();
            return true;
        });
        frame->OnCommand(143);
        QCOMPARE(osTitle, QString("OS設定"));
    }
};

// Adds the class to the list during static initialisation, before main goes through it.
VELMORA_TEST_SUITE(WindowDialogsTest);
#include "window_dialogs_test.moc"
