#pragma once

#include "base/fatal.h"

class QWidget;

namespace velmora::app {

// Shows the message of a condition that must end the program (when it has one), deletes the
// temporary copies and ends the process with the condition's exit code.
[[noreturn]] void EndWithFatal(QWidget* parent, const base::Fatal& fatal);

}  // namespace velmora::app
