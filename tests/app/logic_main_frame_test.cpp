/*
 * Checks the main window around the player: menu texts, the bars and their stored visibility,
 * which commands are enabled, zoom with its scroll bars, and the caption. Commands are sent by
 * number through OnCommand(), and their effect is read from widgets, actions, player state and
 * store. Make() has to run before the window is used. The test of the enable rules opens media on
 * the core directly and calls UpdateCommandUI() itself, while the zoom test goes through a
 * document tied to the window.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include "app/ctrl_dlg.h"
#include "app/main_frame.h"
#include "app/player_core.h"
#include "app/velmora_doc.h"
#include "app/velmora_view.h"
#include "platform/mixer_device.h"
#include "platform/null/memory_settings_store.h"
#include "player/mixer_volume.h"
#include "player/stored_settings.h"
#include "test_support.h"

using namespace velmora;

namespace {

// The window is held by pointer so that a second Make() can stand for a restart: a new window on
// the same store, settings and core. Members are destroyed in reverse order, so the window goes
// before the objects it was made with.
struct Frame {
    Frame() : settings(store) {}
    void Make() { frame = std::make_unique<app::CMainFrame>(core, settings, mixer); }
    platform::MemorySettingsStore store;
    player::MixerVolume mixer;
    player::StoredSettings settings;
    app::PlayerCore core{test::SilentMedia()};
    std::unique_ptr<app::CMainFrame> frame;
};

// Separators and hidden actions are left out, and a submenu counts by its title. The action's own
// isVisible() is asked, so the menu need not be open.
QStringList MenuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator() && action->isVisible()) {
            texts << action->text();
        }
    }
    return texts;
}

}  // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
  private slots:
    void menusCarryEveryItemWithItsKeyText() {
        Frame f;
        f.Make();
        QStringList titles;
        for (QAction* menu : f.frame->menuBar()->actions()) {
            titles << menu->text();
        }
        QCOMPARE(titles, (QStringList{"ﾌｧｲﾙ(&F)", "表示(&V)", "操作(&C)", "ｸﾞﾗﾌｨｯｸ", "ｻｳﾝﾄﾞ",
                                      "設定", "ﾍﾙﾌﾟ(&H)"}));
        auto menu = [&](int i) { return f.frame->menuBar()->actions()[i]->menu(); };
        // The text after the tab is what Qt shows in the key column. It is part of the label and
        // sets no shortcut, which is why shortcuts are compared apart below. The fifth text is the
        // placeholder of an empty recent-file list.
        QCOMPARE(MenuTexts(menu(0)),
                 (QStringList{"開く(&O)...\tCtrl+O", "印刷(&P)...\tCtrl+P", "印刷ﾌﾟﾚﾋﾞｭｰ(&V)",
                              "ﾌﾟﾘﾝﾀの設定(&R)...", "最近使ったﾌｧｲﾙ", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"}));
        QCOMPARE(MenuTexts(menu(1)),
                 (QStringList{"コントロール(&C)...\tShift+C", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}));
        QCOMPARE(MenuTexts(menu(2)), (QStringList{"再生(&P)..\tP", "停止(&S)...\tS",
                                                  "進む(&N)...\tSpace", "戻る(&B)...\tBackSpace"}));
        QCOMPARE(MenuTexts(menu(3)),
                 (QStringList{"50%(&5)...\t5", "100%(&1)...\t1", "200%(&2)...\t2",
                              "フルスクリーン(&F)...\tF", "拡大(&B)...\tB", "縮小(M)...\tM"}));
        QCOMPARE(MenuTexts(menu(4)),
                 (QStringList{"ボリュウムUP(&U)...\tU", "ボリュウムDOWN(&D)...\tD",
                              "バランス左(&L)...\tL", "バランス右(&R)...\tR"}));
        QCOMPARE(MenuTexts(menu(5)), (QStringList{"Velmora設定", "OS設定"}));
        QCOMPARE(MenuTexts(menu(6)), (QStringList{"Velmora のﾊﾞｰｼﾞｮﾝ情報(&A)..."}));
        // The stop item sends the stop command of the key S.
        QCOMPARE(menu(2)->actions()[1]->data().toInt(), 1041);
        QCOMPARE(f.frame->Action(1041)->shortcut(), QKeySequence(Qt::Key_S));
        QCOMPARE(f.frame->Action(129)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_C));
        QCOMPARE(f.frame->Action(32773)->statusTip(), QString("画像サイズを拡大します。"));
        QCOMPARE(f.frame->Action(32787)->statusTip(), QString("フルスクリーンモードにします。"));
        QCOMPARE(f.frame->Action(143)->statusTip(), QString("Windows全般に渡る設定"));
        QCOMPARE(f.frame->Action(144)->statusTip(), QString("アプリケーションの設定"));
        QCOMPARE(f.frame->Action(129)->statusTip(), QString("コントロールバーの 表示/非表示"));

        // The popup has its own order and only some of the zoom items: reduce, 100% and enlarge,
        // without 50% and 200%.
        QStringList popup = MenuTexts(f.frame->PopupMenu());
        QCOMPARE(popup, (QStringList{"再生(&P)..\tP", "停止(&S)...\tS", "進む(&N)...\tSpace",
                                     "戻る(&B)...\tBackSpace", "縮小(M)...\tM", "100%(&1)...\t1",
                                     "拡大(&B)...\tB", "フルスクリーン(&F)...\tF"}));
    }

    void statusBarPanesAndToggles() {
        Frame f;
        f.Make();
        f.frame->show();
        QStringList panes;
        for (auto* label : f.frame->statusBar()->findChildren<QLabel*>()) {
            panes << label->text();
        }
        for (const char* pane : {"カナ", "CAP", "NUM", "SCRL"}) {
            QVERIFY2(panes.contains(pane), pane);
        }
        QVERIFY(f.frame->statusBar()->isVisible());
        QCOMPARE(f.frame->statusBar()->currentMessage(), QString("レディ"));
        // A command under the pointer shows its prompt; leaving it brings the idle text back.
        QStatusTipEvent prompt(f.frame->Action(32787)->statusTip());
        // sendEvent() delivers at once, so the message can be read in the next line, without the
        // event loop.
        QApplication::sendEvent(f.frame.get(), &prompt);
        QCOMPARE(f.frame->statusBar()->currentMessage(), QString("フルスクリーンモードにします。"));
        QStatusTipEvent leave{QString()};
        QApplication::sendEvent(f.frame.get(), &leave);
        QCOMPARE(f.frame->statusBar()->currentMessage(), QString("レディ"));
        f.frame->OnCommand(59393);
        QVERIFY(!f.frame->statusBar()->isVisible());
        // The new visibility is in the store as soon as the command returns, not only when the
        // window closes.
        QCOMPARE(f.store.ReadInt("Settings", "StatusBarView"), 0);
        QVERIFY(!f.frame->Action(59393)->isChecked());

        QVERIFY(f.frame->CtrlDlg()->isVisible());
        f.frame->activateWindow();
        // Shortcuts work only in the active window, so Shift+C sent to the view could go nowhere
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(f.frame.get()));
        QTest::keyClick(f.frame->View(), Qt::Key_C, Qt::ShiftModifier);
        QVERIFY(!f.frame->CtrlDlg()->isVisible());
        QCOMPARE(f.store.ReadInt("Settings", "CtrlDlgView"), 0);
        QVERIFY(!f.frame->Action(129)->isChecked());

        // Restarted on the same store: both bars stay hidden.
        f.Make();
        f.frame->show();
        // The new window follows the zeros written above; on the empty store at the start of the
        // test both bars were visible.
        QVERIFY(!f.frame->statusBar()->isVisible());
        QVERIFY(!f.frame->CtrlDlg()->isVisible());
        f.frame->OnCommand(129);
        QVERIFY(f.frame->CtrlDlg()->isVisible());
        QCOMPARE(f.frame->toolBarArea(f.frame->CtrlDlg()), Qt::TopToolBarArea);
        QCOMPARE(f.store.ReadInt("Settings", "CtrlDlgView"), 1);
    }

    void floatingBarComesBackDocked() {
        Frame f;
        f.Make();
        f.frame->show();
        app::CCtrlDlg* bar = f.frame->CtrlDlg();
        f.frame->addToolBar(Qt::BottomToolBarArea, bar);
        QCOMPARE(f.frame->toolBarArea(bar), Qt::BottomToolBarArea);
        // The first command hides the bar and the second shows it. Showing docks it at the top, so
        // the bottom area it was moved to is not kept.
        f.frame->OnCommand(129);
        f.frame->OnCommand(129);
        QCOMPARE(f.frame->toolBarArea(bar), Qt::TopToolBarArea);
        QVERIFY(bar->isVisible());
    }

    void commandsFollowTheEnableRules() {
        Frame f;
        f.Make();
        // Nothing is open yet. The test changes the core without going through the window, so it
        // has the enabled states worked out again before each round of checks.
        f.frame->UpdateCommandUI();
        for (int id : {1040, 1041, 1037, 1039, 32776, 32787, 57607, 57609}) {
            QVERIFY2(!f.frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        for (int id : {32781, 32782, 32783, 32784, 129, 57601, 144, 143, 57664}) {
            QVERIFY2(f.frame->Action(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        const QString folder = test::FreshFolder("enable");
        QVERIFY(f.core.OpenMedia(test::WriteWav(folder + "/tone.wav", 500).toStdString()).opened);
        QCOMPARE(f.core.Kind(), loader::MediaKind::Sound);
        f.frame->UpdateCommandUI();
        QVERIFY(f.frame->Action(1040)->isEnabled());
        QVERIFY(!f.frame->Action(1041)->isEnabled());
        // A sound has no picture to scale, so the 100% command stays disabled; opening a picture
        // enables it below.
        QVERIFY(!f.frame->Action(32776)->isEnabled());
        f.core.State().playState = 1;
        f.frame->UpdateCommandUI();
        QVERIFY(!f.frame->Action(1040)->isEnabled());
        QVERIFY(f.frame->Action(1041)->isEnabled());
        f.core.State().playState = 0;
        QVERIFY(
            f.core.OpenMedia(test::WriteBmp(folder + "/pic.bmp", 64, 48, 0xFF0000).toStdString())
                .opened);
        QCOMPARE(f.core.Kind(), loader::MediaKind::Picture);
        f.frame->UpdateCommandUI();
        QVERIFY(f.frame->Action(32776)->isEnabled());
        QVERIFY(f.frame->Action(57607)->isEnabled());
    }

    void zoomCommandsUpdateTheFieldAndTheBars() {
        Frame f;
        f.Make();
        f.frame->show();
        // At 200 % the picture is 1280 x 960 and cannot fit in this window; at 50 % it is 320 x
        // 240 and does.
        f.frame->resize(700, 600);
        QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
        const QString folder = test::FreshFolder("zoom");
        app::CVelmoraDoc doc(f.core, f.settings, *f.frame);
        QVERIFY(doc.OpenDocumentFile(test::WriteBmp(folder + "/pic.bmp", 640, 480, 0x00FF00)));
        // The slideshow's picture step sets the content size on the first repaint.
        QTRY_COMPARE(f.core.State().contentWidth, 640);
        app::CVelmoraView* view = f.frame->View();
        auto* field = qobject_cast<QLineEdit*>(f.frame->CtrlDlg()->Control(1014));
        f.frame->OnCommand(32778);  // 200 %
        QCOMPARE(f.core.State().zoom, 2.0);
        QCOMPARE(field->text(), QString("200"));
        QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
        // Measured only now that the bar is visible, because scroll bars take room from the
        // viewport. The range ends where the picture's edge meets the view's: with a viewport 680
        // wide, 1280 - 680 = 600.
        const QSize client = view->viewport()->size();
        QCOMPARE(view->horizontalScrollBar()->maximum(), 1280 - client.width());
        QCOMPARE(view->verticalScrollBar()->maximum(), 960 - client.height());
        // A line is a fiftieth and a page a tenth of the screen; the origin follows the bar.
        const QSize screen = view->screen()->size();
        QScrollBar* across = view->horizontalScrollBar();
        across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // On a screen 1600 wide a line is 32 and a page 160, so the two steps lead to 32 and then
        // 192. Each division is cut to a whole number by itself, hence the sum of two quotients
        // below.
        QCOMPARE(across->value(), screen.width() / 50);
        across->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(across->value(), screen.width() / 50 + screen.width() / 10);
        QCOMPARE(view->scrollOrigin.x(), across->value());
        across->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(view->scrollOrigin.x(), 1280 - client.width());
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(view->scrollOrigin.y(), screen.height() / 50);
        // The size of a step depends on where the zoom stands: 2.0 goes down by a whole 1.0, while
        // 1.0 goes down and 0.5 goes up by a tenth.
        f.frame->OnCommand(32775);  // reduce: 2.0 -> 1.0
        QCOMPARE(field->text(), QString("100"));
        f.frame->OnCommand(32775);  // 1.0 -> 0.9
        QCOMPARE(field->text(), QString("90"));
        f.frame->OnCommand(32777);
        QCOMPARE(field->text(), QString("50"));
        QTRY_VERIFY(!view->horizontalScrollBar()->isVisible());
        f.frame->OnCommand(32773);  // enlarge: 0.5 -> 0.6
        QCOMPARE(field->text(), QString("60"));
        f.frame->OnCommand(32776);
        QCOMPARE(f.core.State().zoom, 1.0);
    }

    void captionAndRecentFiles() {
        Frame f;
        f.Make();
        QCOMPARE(f.frame->windowTitle(), QString("無題 - Velmora"));
        f.frame->SetDocumentTitle("sample");
        QCOMPARE(f.frame->windowTitle(), QString("sample - Velmora"));
        f.frame->SetRecentFiles({"/w/b.spv", "/w/a&b.spv"});
        QStringList texts = MenuTexts(f.frame->FileMenu());
        // The digit after & is the entry's mnemonic and counts from 1. An & within a path is
        // doubled, because Qt would otherwise take it for a mnemonic mark and not show it.
        QVERIFY(texts.contains("&1 /w/b.spv"));
        QVERIFY(texts.contains("&2 /w/a&&b.spv"));
        QVERIFY(!texts.contains("最近使ったﾌｧｲﾙ"));
        // indexOf() gives -1 for a missing text, which would pass as the smaller index; the
        // contains() checks above rule that out for both entries.
        QVERIFY(texts.indexOf("&1 /w/b.spv") < texts.indexOf("&2 /w/a&&b.spv"));
        QVERIFY(texts.indexOf("&2 /w/a&&b.spv") < texts.indexOf("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"));
    }
};

// The include below brings in moc's output, which a Q_OBJECT class declared in a .cpp needs; it
// has to follow the class.
VELMORA_TEST_SUITE(MainFrameTest);
#include "logic_main_frame_test.moc"
