/*
 * Drives the control bar of a real main window through its numbered widgets and checks the effect
 * in the player state, the settings store and the mixer device. Each test builds its own Shell and
 * calls Make() before it touches the bar. A change made in a widget has to count as the user's,
 * while the bar's own setters change only what is displayed. The bar reacts inside the call, so
 * checks can follow directly; the test of the held button has to let time pass.
 */
#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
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

// A main window with its bar and view over a memory store and a fixed mixer.
struct Shell {
    // Members are built in the order they are declared, so the store and the device exist before
    // the settings and the mixer that are made from them. The frame stays null until Make().
    explicit Shell(int channels = 2, std::vector<uint32_t> values = {32768, 32768})
        : device(platform::OpenFixedMixerDevice(1, channels, 65535, std::move(values))),
          mixer(*device, 0),
          settings(store) {}
    // A second call stands for a restart on the same store. The new window is complete before the
    // old one is destroyed, so for a moment both exist on the same core, settings and mixer.
    void Make() { frame = std::make_unique<app::CMainFrame>(core, settings, mixer); }
    app::CCtrlDlg& Bar() { return *frame->CtrlDlg(); }
    // The cast gives null when the control is of another class than T, and the tests use the
    // result unchecked, so T has to match the widget behind the number.
    template <typename T>
    T* Control(int id) {
        return qobject_cast<T*>(Bar().Control(id));
    }
    platform::MemorySettingsStore store;
    std::unique_ptr<platform::MixerDevice> device;
    player::MixerVolume mixer;
    player::StoredSettings settings;
    app::PlayerCore core{test::SilentMedia()};
    std::unique_ptr<app::CMainFrame> frame;
};

}  // namespace

class CtrlDlgTest : public QObject {
    Q_OBJECT
  private slots:
    void compactAndExtendedLayouts() {
        Shell shell;
        shell.Make();
        // isVisible() is true only when the parents are shown too, so without show() the checks
        // for visible controls would fail and those for hidden ones would prove nothing.
        shell.frame->show();
        app::CCtrlDlg& bar = shell.Bar();
        QVERIFY(!bar.IsExtended());
        for (int id : {57601, 1037, 1039, 1040, 1041, 1032, 1038}) {
            QVERIFY2(bar.Control(id)->isVisible(), qPrintable(QString::number(id)));
        }
        for (int id : {1014, 1016, 1020, 1022, 1001, 1024, 1003, 1026, 1033, 1034, 1035}) {
            QVERIFY2(!bar.Control(id)->isVisible(), qPrintable(QString::number(id)));
        }
        const int compactHeight = bar.Control(1038)->parentWidget()->height();
        QVERIFY(compactHeight >= 26);

        QTest::mouseClick(shell.Control<QPushButton>(1032), Qt::LeftButton);
        QVERIFY(bar.IsExtended());
        QCOMPARE(shell.store.ReadInt("Settings", "CtrlDialogOptionFlag"), 1);
        for (int id : {1014, 1016, 1020, 1022, 1001, 1024, 1003, 1026, 1033, 1034, 1035}) {
            QVERIFY2(bar.Control(id)->isVisible(), qPrintable(QString::number(id)));
        }
        QVERIFY(bar.Control(1038)->parentWidget()->height() >= 80);
        // The slider moves down into its group.
        QVERIFY(bar.Control(1038)->y() > bar.Control(1033)->y());

        QTest::mouseClick(shell.Control<QPushButton>(1032), Qt::LeftButton);
        QVERIFY(!bar.IsExtended());
        QCOMPARE(shell.store.ReadInt("Settings", "CtrlDialogOptionFlag"), 0);
        QCOMPARE(bar.Control(1038)->parentWidget()->height(), compactHeight);

        // The layout is remembered: a new window starts extended.
        shell.settings.SetCtrlDialogOptionFlag(true);
        // The second click left the flag at 0, so it is the value just set that makes this window
        // start extended.
        shell.Make();
        QVERIFY(shell.Bar().IsExtended());
    }

    void tipsAndStatusTexts() {
        Shell shell;
        shell.Make();
        struct Row {
            int id;
            const char* prompt;
            const char* tip;
        };
        // Where a control has a key, the tip is the prompt with the key in brackets. The others
        // carry the same text in both places, except the open button, whose tip is shorter.
        for (Row row :
             {Row{57601, "既存のファイルを開く", "開く"},
              Row{1037, "戻ります。", "戻ります。(BackSpace)"},
              Row{1039, "進みます。", "進みます。(Space)"},
              Row{1040, "再生します。", "再生します。(P)"},
              Row{1041, "再生を停止します。", "再生を停止します。(S)"},
              Row{1032, "拡張オプション", "拡張オプション"},
              Row{1014, "倍率を指定/表示します。", "倍率を指定/表示します。"},
              Row{1038, "現在の画像の番号や時間の位置を指定", "現在の画像の番号や時間の位置を指定"},
              Row{1001, "音量", "音量"},
              Row{1026, "音声左右のバランスを指定します。", "音声左右のバランスを指定します。"}}) {
            QWidget* control = shell.Bar().Control(row.id);
            QCOMPARE(control->statusTip(), QString(row.prompt));
            QCOMPARE(control->toolTip(), QString(row.tip));
        }
        QCOMPARE(shell.Control<QPushButton>(1032)->text(), QString("拡張"));
        QCOMPARE(shell.Bar().windowTitle(), QString("ｺﾝﾄﾛｰﾙ"));
    }

    void frameFieldSliderAndStepping() {
        Shell shell;
        shell.Make();
        app::CCtrlDlg& bar = shell.Bar();
        bar.SetSliderRange(1, 40);
        bar.SetSliderPosition(1);
        auto* field = shell.Control<QLineEdit>(1022);
        auto* slider = shell.Control<QSlider>(1038);
        struct Row {
            const char* typed;
            const char* shown;
            int frame;
        };
        // With the range 1 to 40, letters are dropped first and the number is then held in the
        // range: 12a gives 12, 999 gives 40, 0 gives 1, and xyz, with no digit left, gives 1. The
        // field is rewritten within setText(), so field, state and slider agree at once.
        for (Row row : {Row{"12a", "12", 12}, Row{"999", "40", 40}, Row{"0", "1", 1},
                        Row{"xyz", "1", 1}, Row{"25", "25", 25}}) {
            field->setText(row.typed);
            QCOMPARE(field->text(), QString(row.shown));
            QCOMPARE(shell.core.State().currentFrame, row.frame);
            QCOMPARE(slider->value(), row.frame);
        }
        // Stepping wraps at both ends and shows the frame in the field and on the slider.
        shell.core.State().currentFrame = 40;
        bar.StepFrame(+1);
        QCOMPARE(shell.core.State().currentFrame, 1);
        QCOMPARE(field->text(), QString("1"));
        QCOMPARE(slider->value(), 1);
        bar.StepFrame(-1);
        QCOMPARE(shell.core.State().currentFrame, 40);
        // The program's own writes are not taken as user input.
        bar.SetSliderPosition(7);
        QCOMPARE(shell.core.State().currentFrame, 40);
        // A user move of the slider is.
        slider->setValue(9);
        // The slider stood at 7, so 9 is a change; QSlider emits no valueChanged when set to the
        // value it has.
        QCOMPARE(shell.core.State().currentFrame, 9);
        QCOMPARE(field->text(), QString("9"));
    }

    void magnificationField() {
        Shell shell;
        shell.Make();
        auto* field = shell.Control<QLineEdit>(1014);
        QCOMPARE(field->text(), QString("100"));
        field->setText("-5");
        QCOMPARE(shell.core.State().zoom, 0.0);
        QCOMPARE(field->text(), QString("0"));
        field->setText("150");
        QCOMPARE(shell.core.State().zoom, 1.5);
        shell.Bar().SetZoomText(0.297);
        // 0.297 is 29.7 percent, and the fraction is cut off, not rounded up to 30.
        QCOMPARE(field->text(), QString("29"));
        QCOMPARE(shell.core.State().zoom, 1.5);  // setting the text is not user input
    }

    void holdingNextRepeatsAfterASecondThenEveryThirdOfOne() {
        Shell shell;
        shell.Make();
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        app::CCtrlDlg& bar = shell.Bar();
        bar.SetSliderRange(1, 1000);
        bar.SetSliderPosition(1);
        shell.core.State().currentFrame = 1;
        auto* next = shell.Control<QPushButton>(1039);
        QCursor::setPos(next->mapToGlobal(next->rect().center()));
        QElapsedTimer held;
        held.start();
        QTest::mousePress(next, Qt::LeftButton);
        QCOMPARE(shell.core.State().currentFrame, 2);  // one step at once
        QTest::qWait(500);
        // On a busy machine the wait of 500 ms may last past the first second, when a repeat is
        // right; the check is then left out.
        if (held.elapsed() < 950) {
            QCOMPARE(shell.core.State().currentFrame, 2);  // nothing before the first second
        }
        QTest::qWait(1500);  // 2 s in all
        QTest::mouseRelease(next, Qt::LeftButton);
        const qint64 ms = held.elapsed();
        const int steps = shell.core.State().currentFrame - 1;
        // At once, after 1 s, then every 0.3 s: about 5 steps in 2 s. A busy machine delivers
        // timers late, never early, so the count follows the time that really passed.
        const int expected = 1 + (ms >= 1000 ? 1 + static_cast<int>((ms - 1000) / 300) : 0);
        // The clock starts before the press and is read after the release, so expected is an upper
        // bound. For 2010 ms it is 1 + 1 + 1010 / 300 = 5, and 3 to 5 steps pass; for 2350 ms it
        // is 6, and 4 to 6 pass. The floor of 3 shows that the repetition went on after its first
        // repeat.
        QVERIFY2(steps <= expected && steps >= expected - 2 && steps >= 3,
                 qPrintable(QString("%1 steps in %2 ms").arg(steps).arg(ms)));
        QTest::qWait(700);
        QCOMPARE(shell.core.State().currentFrame - 1, steps);  // release ends the repetition
        QVERIFY(!next->isChecked());
    }

    void draggingThePositionWhilePlayingStopsJumpsAndResumes() {
        Shell shell;
        shell.Make();
        app::CVelmoraDoc doc(shell.core, shell.settings, *shell.frame);
        const QString folder = test::FreshFolder("drag");
        for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"}) {
            test::WriteBmp(folder + "/" + name, 16, 16, 0x204060);
        }
        QVERIFY(doc.OpenDocumentFile(folder + "/1.bmp"));
        app::CVelmoraView* view = shell.frame->View();
        auto* play = shell.Control<QPushButton>(1040);
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(view->isPlaying, 1);
        QVERIFY(play->isChecked());  // the play button mirrors the view

        shell.Control<QSlider>(1038)->setValue(3);  // as a drag does
        // The test runs no event loop between the move and these checks, so a slideshow timer
        // cannot move on from 3. The view's flag and the state's both have to say playing again.
        QCOMPARE(shell.core.State().currentFrame, 3);
        QCOMPARE(view->isPlaying, 1);
        QCOMPARE(shell.core.State().playState, 1);
        QCOMPARE(shell.Control<QLineEdit>(1022)->text(), QString("3"));

        view->OnStop();  // as the key S does
        QVERIFY(!play->isChecked());
        QCOMPARE(shell.core.State().currentFrame, 3);
        QTest::mouseClick(play, Qt::LeftButton);
        QTest::mouseClick(play, Qt::LeftButton);  // play pressed while playing stops
        QCOMPARE(view->isPlaying, 0);
        QVERIFY(!play->isChecked());
    }

    void volumeAndBalanceDriveTheMixer() {
        Shell shell(2, {32768, 32768});
        shell.Make();
        auto* volume = shell.Control<QLineEdit>(1024);
        auto* balance = shell.Control<QLineEdit>(1026);
        auto* volumeSlider = shell.Control<QSlider>(1001);
        QVERIFY(volume->isEnabled());
        QCOMPARE(volume->text(), QString("500"));
        QCOMPARE(balance->text(), QString("0"));
        QCOMPARE(volumeSlider->value(), 500);

        shell.Control<QSlider>(1003)->setValue(-30);
        QCOMPARE(balance->text(), QString("-30"));
        // A line edit emits no change when it is given the text it already has, so the volume goes
        // by way of 400 to make 500 a new entry that reaches the device.
        volume->setText("400");
        volume->setText("500");
        // 500 with balance -30 of 65535: the louder left channel carries the volume.
        std::vector<uint32_t> values(2);
        shell.device->ReadValues(values);
        // Balance -30 leaves the left channel at 32768 and takes 30 percent off the right: 32768 *
        // 0.7 = 22937.6, stored as 22937.
        QCOMPARE(values, (std::vector<uint32_t>{32768, 22937}));
        QCOMPARE(volumeSlider->value(), 500);

        volume->setText("1200");
        QCOMPARE(volume->text(), QString("1000"));
        shell.Bar().AddToVolume(-100);
        QCOMPARE(volume->text(), QString("900"));
        // -30 - 100 would be -130; the balance is held at its lower end of -100.
        shell.Bar().AddToBalance(-100);
        QCOMPARE(balance->text(), QString("-100"));
    }

    void oneChannelMixerDisablesVolumeAndBalance() {
        Shell shell(1, {40000});
        shell.Make();
        for (int id : {1001, 1024, 1003, 1026}) {
            QVERIFY(!shell.Bar().Control(id)->isEnabled());
        }
        // Disabled widgets do not stop a direct call, so AddToVolume() itself has to leave the
        // single channel at 40000.
        shell.Bar().AddToVolume(100);
        std::vector<uint32_t> values(1);
        shell.device->ReadValues(values);
        QCOMPARE(values, std::vector<uint32_t>{40000});
    }
};

// Q_OBJECT stands in a .cpp here, so moc's output is included below, after the class is complete;
// without it the class's meta-object would be undefined at link time.
VELMORA_TEST_SUITE(CtrlDlgTest);
#include "logic_ctrl_dlg_test.moc"
