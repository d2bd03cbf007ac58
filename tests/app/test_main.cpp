// Runs every registered Qt Test class in one process, with the settings, caches and home folder
// in a temporary folder of their own, so the tests never see or change the user's.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "test_support.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("VELMORA_WORK_DIR", (home.path() + "/work").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("CI", "true");
    QApplication application(argc, argv);
    int failures = 0;
    for (const auto& factory : velmora::test::Suites()) {
        std::unique_ptr<QObject> suite(factory());
        failures += QTest::qExec(suite.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
