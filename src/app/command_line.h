#pragma once

#include <QString>
#include <QStringList>

namespace velmora::app {

// What the program was asked to do on its command line. Switches start with '-' and are compared
// without regard to case ("--" ends them): "-p FILE" prints the first frame of FILE without a
// dialog,
// "-pt PRINTER FILE" prints it to PRINTER, "-dde" waits for files from the desktop, "-Embedding"
// and "-Automation" start without the splash window, "-Unregister"/"-Unregserver" remove the
// desktop registration, "--help" and "--version" print their text and end (no window, so no
// display is needed). The first other argument is the file to open.
struct CommandLineInfo {
    enum class Action {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDde,
        AppUnregister,
        PrintHelp,
        PrintVersion
    };

    Action action = Action::FileNew;
    QString fileName;
    QString printerName;
    bool showSplash = true;
    // A switch that needs a file came without one (or an unknown switch): nothing is done.
    QString error;
};

CommandLineInfo ParseCommandLine(const QStringList& arguments);

// What "--help" prints: the usage of the player and of its screen-saver commands.
QString CommandLineHelpText();
// What "--version" prints: the program's name and the version it was built as.
QString VersionText();

}  // namespace velmora::app
