// Where the settings live: ~/.config/velmora/velmora.conf, with settings written at the earlier
// place read once and moved there.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include "app/qsettings_store.h"
#include "player/stored_settings.h"
#include "test_support.h"

using namespace velmora;

// Each test that opens a store passes both paths itself, inside a fresh folder, so the tests do
// not share a settings file.
class SettingsStoreTest : public QObject {
    Q_OBJECT
  private slots:
    void livesInTheVelmoraConfigFolder() {
        // The expected paths are built from the environment variable, which the test program
        // points at a temporary folder before it runs the suites.
        QCOMPARE(app::SettingsFilePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/velmora/velmora.conf");
        QCOMPARE(app::EarlierSettingsFilePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") +
                     "/Local AppWizard-Generated Applications/Velmora.conf");
    }

    void earlierSettingsAreMovedOnceWithTheirNames() {
        const QString folder = test::FreshFolder("settings-move");
        const QString file = folder + "/config/velmora/velmora.conf";
        const QString earlier = folder + "/config/old/Velmora.conf";
        {
            // The braces matter: QSettings writes its pending values to disk when it is destroyed,
            // so the earlier file exists before the store looks for it.
            QSettings old(earlier, QSettings::IniFormat);
            old.setValue("Settings/GraphicFrameTime", 300);
            old.setValue("Settings/CVelmoraDocFiles", "/home/u/Works/");
            old.setValue("Recent File List/File1", "/home/u/Works/a.spv");
        }
        QVERIFY(QFile::exists(earlier));
        {
            // Opening the store with both paths is enough to bring the values over. Groups and
            // keys keep their names, so Settings/GraphicFrameTime still reads as 300.
            app::QSettingsStore store(file, earlier);
            player::StoredSettings settings(store);
            QCOMPARE(settings.GraphicFrameTime(), 300u);
            QCOMPARE(store.ReadString("Settings", "CVelmoraDocFiles"),
                     std::optional<std::string>("/home/u/Works/"));
            QCOMPARE(store.ReadString("Recent File List", "File1"),
                     std::optional<std::string>("/home/u/Works/a.spv"));
            QCOMPARE(store.FileName(), file);
        }
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(earlier));
        // The folder that held the earlier file goes too, once the move has left it empty.
        QVERIFY(!QDir(folder + "/config/old").exists());

        // Once moved, settings that turn up at the earlier place again are not taken over.
        {
            QSettings old(earlier, QSettings::IniFormat);
            old.setValue("Settings/GraphicFrameTime", 4000);
        }
        app::QSettingsStore again(file, earlier);
        // The new file already exists, so its 300 wins over the 4000 just written, and the earlier
        // file is left where it is.
        QCOMPARE(again.ReadInt("Settings", "GraphicFrameTime"), std::optional<int32_t>(300));
        QVERIFY(QFile::exists(earlier));
    }

    void aFirstStartWritesOnlyTheNewPlace() {
        const QString folder = test::FreshFolder("settings-fresh");
        const QString file = folder + "/velmora/velmora.conf";
        app::QSettingsStore store(file, folder + "/none/Velmora.conf");
        // A missing key gives an empty optional, which callers can tell apart from a stored 0.
        QCOMPARE(store.ReadInt("Settings", "PlayLoopFlag"), std::optional<int32_t>());
        store.WriteInt("Settings", "PlayLoopFlag", 0);
        QSettings written(file, QSettings::IniFormat);
        QCOMPARE(written.value("Settings/PlayLoopFlag").toInt(), 0);
        // Looking for earlier settings must not create the folder they would have been in.
        QVERIFY(!QDir(folder + "/none").exists());
    }
};

VELMORA_TEST_SUITE(SettingsStoreTest);
#include "logic_settings_store_test.moc"
