#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/qsettings_store.h"
#include "app/velmora_app.h"
#include "base/temp_file_list.h"
#include "base/termination_cleanup.h"
#include "saver/screensaver_command.h"

int main(int argc, char** argv) {
    // The screen saver draws into the saver daemon's window and needs no Qt application.
    if (velmora::app::screensaver::IsScreenSaverCommand(argc, argv)) {
        const velmora::app::QSettingsStore settings;
        return velmora::app::screensaver::RunScreenSaverCommand(argc, argv, &settings);
    }
    // Answered before the toolkit starts, so that they need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const velmora::app::CommandLineInfo early = velmora::app::ParseCommandLine(arguments);
    if (early.action == velmora::app::CommandLineInfo::Action::PrintHelp ||
        early.action == velmora::app::CommandLineInfo::Action::PrintVersion) {
        const QString text = early.action == velmora::app::CommandLineInfo::Action::PrintHelp
                                 ? velmora::app::CommandLineHelpText()
                                 : velmora::app::VersionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    // Temporary files go with the process when it is ended by a signal.
    velmora::base::TerminationCleanup::Install();
    velmora::base::PurgeLeftoverTempFiles();
    QApplication application(argc, argv);
    QApplication::setApplicationName("Velmora");
    QApplication::setOrganizationName("Local AppWizard-Generated Applications");
    QApplication::setDesktopFileName("org.velmora.Velmora");
    int code = 0;
    {
        velmora::app::CVelmoraApp app;
        if (app.InitInstance(QApplication::arguments())) {
            code = QApplication::exec();
        } else {
            code = app.ExitCode();
        }
    }
    velmora::base::ProcessTempFileList().PurgeTempFiles();
    return code;
}
