#include <QApplication>

#include "app/velmora_app.h"
#include "base/temp_file_list.h"

int main(int argc, char** argv) {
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
