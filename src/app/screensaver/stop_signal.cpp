/*
 * Turns termination signals into a flag that code polling StopRequested can act on in its own
 * time.
 */
#include "app/screensaver/stop_signal.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace velmora::app::screensaver {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART, a blocking system call interrupted by the signal can return EINTR.
    action.sa_flags = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool StopRequested() {
    return stopRequested != 0;
}

}  // namespace velmora::app::screensaver
