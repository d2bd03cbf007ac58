/*
 * Checks frame-time parsing, then drives two settings dialogs through their child widgets. The
 * settings tests stack a memory store, the settings over it and a player core on silent media,
 * hand the last two to the dialog, and read back what accept or reject left behind. The
 * desktop-binding test passes a callback that records each program call as text, so its
 * expectations compare strings. Every test builds its own objects, so no stored value carries over
 * from one to the next.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/os_settings_dlg.h"
#include "app/player_core.h"
#include "app/settings_dlg.h"
#include "platform/null/memory_settings_store.h"
#include "player/stored_settings.h"
#include "test_support.h"

using namespace velmora;

class SettingsDlgTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test pairs this table with the function of the same name without the suffix and runs that
    // once per row. A refused row expects the value 0 along with its message; an accepted one
    // expects an empty message.
    void frameTimeValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("message");
        const QString positive = "正の整数を入力してください。";
        const QString range = "1 から 3600000 までの整数を入力してください。";
        QTest::newRow("1") << "1" << true << 1u << "";
        QTest::newRow("3600000") << "3600000" << true << 3600000u << "";
        QTest::newRow("spaces") << " 250 " << true << 250u << "";
        // Zero and 3600001 are readable numbers just outside both ends of the range, so they get
        // the range message and not the one for unreadable text.
        QTest::newRow("0") << "0" << false << 0u << range;
        QTest::newRow("3600001") << "3600001" << false << 0u << range;
        // This exceeds the 32-bit unsigned maximum of 4294967295, so it is expected to be refused
        // like text that is no number, with the first message instead of the range one.
        QTest::newRow("huge") << "99999999999" << false << 0u << positive;
        QTest::newRow("empty") << "" << false << 0u << positive;
        QTest::newRow("letters") << "abc" << false << 0u << positive;
        QTest::newRow("trailing letters") << "12a" << false << 0u << positive;
        QTest::newRow("negative") << "-5" << false << 0u << positive;
    }
    void frameTimeValues() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(uint, value);
        QFETCH(QString, message);
        const app::FrameTimeInput input = app::ReadFrameTime(text);
        QCOMPARE(input.accepted, accepted);
        QCOMPARE(input.value, value);
        QCOMPARE(input.message, message);
    }

    // The full-screen scaling shows what is stored and stores what is chosen; cancel keeps it.
    void fullScreenScalingIsChosenInTheDialog() {
        platform::MemorySettingsStore store;
        player::StoredSettings settings(store);
        // Stored before the dialog is built, so the selected index 1 below must come from the
        // settings. A choice other than the first entry also tells a loaded value from a combo box
        // left at its start.
        settings.SetFullScreenScaling(player::ScreenScaling::WholeMultiples);
        app::PlayerCore core{test::SilentMedia()};
        {
            app::CSettingsDlg dialog(core, settings, nullptr);
            auto* choice = dialog.findChild<QComboBox*>("FullScreenScaling");
            QVERIFY(choice != nullptr);
            QCOMPARE(choice->count(), 3);
            QCOMPARE(choice->currentIndex(), 1);
            choice->setCurrentIndex(2);
            dialog.reject();
        }
        // Index 2 was selected before the reject, so the old value here shows that changing the
        // selection alone stores nothing.
        QCOMPARE(settings.FullScreenScaling(), player::ScreenScaling::WholeMultiples);
        app::CSettingsDlg dialog(core, settings, nullptr);
        dialog.findChild<QComboBox*>("FullScreenScaling")->setCurrentIndex(2);
        dialog.accept();
        QCOMPARE(settings.FullScreenScaling(), player::ScreenScaling::Smooth);
        // Reads the raw number as well as the typed value: the combo index, the enum and the
        // stored integer have to agree, so reordering the choices would change what existing
        // settings mean.
        QCOMPARE(store.ReadInt("Settings", "FullScreenScaling"), std::optional<int32_t>(2));
    }

    void okStoresAndRefusalKeepsTheDialogOpen() {
        platform::MemorySettingsStore store;
        player::StoredSettings settings(store);
        settings.SetGraphicFilesSubFolder(false);
        app::PlayerCore core{test::SilentMedia()};
        // The frame time and the loop flag come from the core's state, while the subfolder flag
        // comes from the settings. All three are set before the constructor, which fills the
        // widgets.
        core.State().pictureFrameTime = 700;
        core.State().loop = false;

        app::CSettingsDlg dialog(core, settings, nullptr);
        QCOMPARE(dialog.windowTitle(), QString("Velmora設定"));
        auto* field = dialog.findChild<QLineEdit*>("1031");
        auto* loop = dialog.findChild<QCheckBox*>("1028");
        auto* sub = dialog.findChild<QCheckBox*>("1048");
        QVERIFY(field && loop && sub);
        QCOMPARE(field->text(), QString("700"));
        QVERIFY(!loop->isChecked());
        QVERIFY(!sub->isChecked());
        // Needed for the checks after the refusal: visibility can only show that the dialog stayed
        // open if it was shown first.
        dialog.show();

        field->setText("0");
        // Has to exist before accept: if the message box blocks in its own event loop, only a
        // timer already started can close it and let accept return.
        test::ModalCloser closer;
        dialog.accept();
        QTRY_VERIFY(closer.seen());
        QCOMPARE(closer.text(), QString("1 から 3600000 までの整数を入力してください。"));
        QVERIFY(dialog.isVisible());
        // Zero is also QDialog::Rejected, so this counts only together with the visibility check
        // above.
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(dialog.focusWidget(), field);
        QVERIFY(!store.ReadInt("Settings", "GraphicFrameTime"));

        field->setText("2500");
        loop->setChecked(true);
        sub->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting updates both sides: the running core takes the new values at once, and the
        // store keeps them, with the flags written as 1.
        QCOMPARE(core.State().pictureFrameTime, 2500u);
        QVERIFY(core.State().loop);
        QCOMPARE(store.ReadInt("Settings", "GraphicFrameTime"), 2500);
        QCOMPARE(store.ReadInt("Settings", "PlayLoopFlag"), 1);
        QCOMPARE(store.ReadInt("Settings", "GraphicFilesSubFolder"), 1);
    }

    void cancelChangesNothing() {
        platform::MemorySettingsStore store;
        player::StoredSettings settings(store);
        app::PlayerCore core{test::SilentMedia()};
        app::CSettingsDlg dialog(core, settings, nullptr);
        dialog.findChild<QLineEdit*>("1031")->setText("5");
        dialog.reject();
        // 1000 is the core's starting frame time; the typed 5 must not reach it.
        QCOMPARE(core.State().pictureFrameTime, 1000u);
        // An empty store also shows that merely opening the dialog writes no defaults.
        QCOMPARE(store.Size(), size_t(0));
    }

    void fileTypeButtonsBindEveryExtensionOfTheirGroup() {
        QStringList calls;
        app::COsSettingsDlg dialog(nullptr, [&](const QString& program, const QStringList& args) {
            calls << program + " " + args.join(' ');
        });
        QCOMPARE(dialog.windowTitle(), QString("OS設定"));
        auto* movies = dialog.findChild<QPushButton*>("1046");
        QVERIFY(movies);
        QCOMPARE(movies->text(), QString("動画ファイル(.avi,.asf,mpg,mpeg,mov,qt)"));
        QTest::mouseClick(movies, Qt::LeftButton);
        // A copy of the list after the first press; the callback goes on appending to the
        // original.
        const QStringList once = calls;
        QTest::mouseClick(movies, Qt::LeftButton);
        // Every call binds a type of the group to our desktop entry, and a second press repeats
        // the same bindings without a message.
        QVERIFY(!once.isEmpty());
        QCOMPARE(calls.size(), 2 * once.size());
        QCOMPARE(calls.mid(once.size()), once);
        QCOMPARE(once.size(), 6);  // .avi .asf .mpg .mpeg .mov .qt
        for (const QString& call : once) {
            QVERIFY2(call.startsWith("xdg-mime default org.velmora.Velmora.desktop "),
                     qPrintable(call));
        }
        QVERIFY(once.contains("xdg-mime default org.velmora.Velmora.desktop video/mpeg"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(app::COsSettingsDlg::ExtensionsOf(1047),
                 (QStringList{".wav", ".mp3", ".aif", ".mid"}));
    }
};

// Registers the class during static initialisation, before main walks the suites.
VELMORA_TEST_SUITE(SettingsDlgTest);
#include "logic_settings_dlg_test.moc"
