/*
 * Ends the process for a fatal condition; std::exit does not unwind the stack, so temporary files
 * are purged explicitly first.
 */
#include "app/fatal_exit.h"

#include <cstdlib>

#include "app/message_box.h"
#include "base/temp_file_list.h"

namespace velmora::app {

void EndWithFatal(QWidget* parent, const base::Fatal& fatal) {
    if (!fatal.message.empty()) {
        ShowMessage(parent, QString::fromStdString(fatal.message));
    }
    base::ProcessTempFileList().PurgeTempFiles();
    std::exit(fatal.exitCode);
}

}  // namespace velmora::app
