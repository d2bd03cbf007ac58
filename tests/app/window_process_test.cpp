// The program itself, started as a user would: one instance per session (over the session bus,
// and over the local socket without one), ownership that does not outlive a killed instance, and
// printing the first frame of a Work to a PDF file without a dialog.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "test_support.h"

using namespace velmora;

namespace {

// A fresh user: home, settings and caches of its own; optionally without a session bus.
QProcessEnvironment UserEnvironment(const QString& home, bool withBus) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("VELMORA_WORK_DIR", home + "/work");
    // The temporary home is the user's alone, as a session's runtime folder is.
    env.insert("XDG_RUNTIME_DIR", home);
    env.insert("CI", "true");
    if (!withBus) {
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus-here");
    }
    return env;
}

QString RecentFile1(const QString& home) {
    QSettings settings(home + "/config/velmora/velmora.conf", QSettings::IniFormat);
    return settings.value("Recent File List/File1").toString();
}

void Start(QProcess& process, const QProcessEnvironment& env, const QStringList& arguments) {
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(VELMORA_BINARY, arguments);
}

}  // namespace

class WindowProcessTest : public QObject {
    Q_OBJECT
  private slots:
    void secondInstanceHandsItsFileToTheFirst_data() {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("session bus") << true;
        QTest::newRow("local socket") << false;
    }
    void secondInstanceHandsItsFileToTheFirst() {
        QFETCH(bool, withBus);
        if (withBus && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("no session bus");
        }
        QTemporaryDir home;
        const QProcessEnvironment env = UserEnvironment(home.path(), withBus);
        const QString picture = test::WriteBmp(home.path() + "/pic.bmp", 32, 24, 0x336699);

        QProcess first;
        Start(first, env, {"-Embedding", VELMORA_DEMO_WORK});
        QVERIFY(first.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(RecentFile1(home.path()), QString(VELMORA_DEMO_WORK), 15000);

        QProcess second;
        Start(second, env, {picture});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        // The running one opened it: it heads the recent-file list now.
        QTRY_COMPARE_WITH_TIMEOUT(RecentFile1(home.path()), picture, 10000);
        QCOMPARE(first.state(), QProcess::Running);

        // Killed without a chance to clean up, the first leaves nothing that blocks the next.
        first.kill();
        QVERIFY(first.waitForFinished(5000));
        QProcess third;
        Start(third, env, {"-Embedding", VELMORA_DEMO_WORK});
        QTRY_COMPARE_WITH_TIMEOUT(RecentFile1(home.path()), QString(VELMORA_DEMO_WORK), 15000);
        QCOMPARE(third.state(), QProcess::Running);
        third.kill();
        third.waitForFinished(5000);
    }

    // Answered before any window: no display, no platform plugin, no document named "--help".
    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--version") << "--version" << QString("velmora " VELMORA_VERSION "\n");
        QTest::newRow("--help") << "--help" << QString("Usage: velmora [FILE]\n");
        QTest::newRow("-h") << "-h" << QString("Usage: velmora [FILE]\n");
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QProcessEnvironment env = UserEnvironment(home.path(), false);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) {
            env.remove(name);
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(VELMORA_BINARY, {argument});
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        QVERIFY2(out.startsWith(expected), qPrintable(out));
        QVERIFY(program.readAllStandardError().isEmpty());
        // Nothing was opened, so nothing was remembered.
        QVERIFY(RecentFile1(home.path()).isEmpty());
    }

    void printsTheFirstFrameCentredIntoAPdf() {
        QTemporaryDir home;
        const QString pdf = home.path() + "/first-frame.pdf";
        QProcess print;
        Start(print, UserEnvironment(home.path(), false), {"-pt", pdf, VELMORA_DEMO_WORK});
        QVERIFY(print.waitForFinished(60000));
        QCOMPARE(print.exitCode(), 0);
        QVERIFY(QFile::exists(pdf));

        QProcess raster;
        raster.start("pdftoppm", {"-r", "96", "-png", pdf, home.path() + "/page"});
        QVERIFY(raster.waitForFinished(60000));
        const QStringList pages = QDir(home.path()).entryList({"page*.png"});
        QCOMPARE(pages.size(), 1);
        const QImage page(home.path() + "/" + pages.front());
        QVERIFY(!page.isNull());
        if (!qEnvironmentVariableIsEmpty("VELMORA_SHOT_DIR")) {
            page.save(qEnvironmentVariable("VELMORA_SHOT_DIR") + "/printed-page.png");
        }
        // The demo is a 640 x 480 Work and gets its own mode whatever the X server offers (the
        // monitor's modes are not the Work's to choose). At 96 dots per inch and zoom 1 it keeps
        // its size and, narrower and lower than the printable area, is centred both ways. Around
        // it the page stays white.
        int left = page.width(), right = -1, top = page.height(), bottom = -1;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        QVERIFY(right > left && bottom > top);
        QVERIFY2(std::abs((bottom - top + 1) - 480) <= 2,
                 qPrintable(QString::number(bottom - top)));
        QVERIFY2(std::abs((right - left + 1) - 640) <= 2,
                 qPrintable(QString::number(right - left)));
        QVERIFY2(std::abs(top - (page.height() - 1 - bottom)) <= 2,
                 qPrintable(QString("%1 %2").arg(top).arg(page.height() - 1 - bottom)));
        QVERIFY(std::abs(left - (page.width() - 1 - right)) <= 2);
        const QRgb corner = page.pixel(left + 2, top + 2);
        QVERIFY2(std::abs(qRed(corner) - 0x10) <= 6 && std::abs(qGreen(corner) - 0x20) <= 6 &&
                     std::abs(qBlue(corner) - 0x40) <= 6,
                 qPrintable(QString::number(corner, 16)));
        QCOMPARE(page.pixel(5, 5), qRgb(255, 255, 255));
    }
};

VELMORA_TEST_SUITE(WindowProcessTest);
#include "window_process_test.moc"
