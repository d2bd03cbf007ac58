/*
 * Checks ParseCommandLine against a table of argument lists. Qt Test calls the slot ending in
 * _data first, then runs switchesAndFiles once for each row, which parses the row's arguments and
 * compares five results. A new case needs only a new row.
 */
#include <QTest>

#include "app/command_line.h"
#include "test_support.h"

using velmora::app::CommandLineInfo;
using velmora::app::ParseCommandLine;
using Action = CommandLineInfo::Action;

class CommandLineTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row must stream its values in the order and types of these columns, since QFETCH finds
    // them by name and type. The action travels as an int, cast on both sides, so the enum needs
    // no meta-type.
    void switchesAndFiles_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("splash");
        QTest::addColumn<bool>("error");
        // The first argument is the program's name, so this list stands for a start without
        // arguments.
        QTest::newRow("nothing") << QStringList{"velmora"} << int(Action::FileNew) << ""
                                 << "" << true << false;
        QTest::newRow("file") << QStringList{"velmora", "/w/a.spv"} << int(Action::FileOpen)
                              << "/w/a.spv"
                              << "" << true << false;
        QTest::newRow("print") << QStringList{"velmora", "-p", "/w/a.spv"} << int(Action::FilePrint)
                               << "/w/a.spv"
                               << "" << false << false;
        QTest::newRow("print upper case")
            << QStringList{"velmora", "-P", "b.bmp"} << int(Action::FilePrint) << "b.bmp"
            << "" << false << false;
        // On the command line the printer comes before the file, the reverse of the column order
        // here.
        QTest::newRow("print to") << QStringList{"velmora", "-pt", "Office Laser", "/w/a.spv"}
                                  << int(Action::FilePrintTo) << "/w/a.spv"
                                  << "Office Laser" << false << false;
        // The two arguments after -pt are taken as they stand: "-odd" is the printer and "-p" the
        // file, not a second switch.
        QTest::newRow("print to a file named like a switch")
            << QStringList{"velmora", "-pt", "-odd", "-p"} << int(Action::FilePrintTo) << "-p"
            << "-odd" << false << false;
        // The switch hides the splash but leaves the action to the file: with one it is FileOpen,
        // and "-automation" alone below stays FileNew.
        QTest::newRow("embedding")
            << QStringList{"velmora", "-Embedding", "x.spv"} << int(Action::FileOpen) << "x.spv"
            << "" << false << false;
        QTest::newRow("automation")
            << QStringList{"velmora", "-automation"} << int(Action::FileNew) << ""
            << "" << false << false;
        QTest::newRow("dde") << QStringList{"velmora", "-dde"} << int(Action::FileDde) << ""
                             << "" << true << false;
        QTest::newRow("unregister")
            << QStringList{"velmora", "-Unregserver"} << int(Action::AppUnregister) << ""
            << "" << true << false;
        // The print action is kept even though the file is missing; the error alone tells the
        // caller.
        QTest::newRow("print without a file")
            << QStringList{"velmora", "-p"} << int(Action::FilePrint) << ""
            << "" << false << true;
        // An unknown switch sets the error without ending the parse, so the file after it is still
        // found.
        QTest::newRow("unknown switch")
            << QStringList{"velmora", "-zz", "a.spv"} << int(Action::FileOpen) << "a.spv"
            << "" << true << true;
        QTest::newRow("file named with a dash after --")
            << QStringList{"velmora", "--", "-p.spv"} << int(Action::FileOpen) << "-p.spv"
            << "" << true << false;
        // The second file is dropped without an error.
        QTest::newRow("only the first file counts")
            << QStringList{"velmora", "a.spv", "b.spv"} << int(Action::FileOpen) << "a.spv"
            << "" << true << false;
    }
    void switchesAndFiles() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, file);
        QFETCH(QString, printer);
        QFETCH(bool, splash);
        QFETCH(bool, error);
        const CommandLineInfo info = ParseCommandLine(arguments);
        QCOMPARE(int(info.action), action);
        QCOMPARE(info.fileName, file);
        QCOMPARE(info.printerName, printer);
        QCOMPARE(info.showSplash, splash);
        // Only the presence of an error text is compared, so its wording can change freely.
        QCOMPARE(!info.error.isEmpty(), error);
    }
};

VELMORA_TEST_SUITE(CommandLineTest);
#include "logic_command_line_test.moc"
