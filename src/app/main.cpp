#include <QApplication>

#include "app/qsettings_store.h"
#include "app/screensaver/screensaver_command.h"
#include "app/velmora_app.h"
#include "base/temp_file_list.h"
#include "base/termination_cleanup.h"

int main(int argc, char** argv) {
    // The screen saver draws into the saver daemon's window and needs no Qt application.
    if (velmora::app::screensaver::IsScreenSaverCommand(argc, argv)) {
        const velmora::app::QSettingsStore settings;
        return velmora::app::screensaver::RunScreenSaverCommand(argc, argv, &settings);
    }
    // Before Qt starts its threads, so that they all leave the termination signals to the
    // clean-up's own thread.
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
