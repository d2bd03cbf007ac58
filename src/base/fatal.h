#pragma once

#include <string>

namespace velmora::base {

// A condition that must end the program. The core never exits by itself: it hands this to the
// front end, which shows the message and ends the process with the exit code.
struct Fatal {
    int exitCode = 0;
    std::string message;  // UTF-8
};

}  // namespace velmora::base
