#include "saver/stop_signal.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <system_error>
#include <thread>

#include "base/termination_cleanup.h"

namespace velmora::app::screensaver {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
sem_t stopPosted;

void RequestStop(int) {
    stopRequested = 1;
    sem_post(&stopPosted);
}

// The frame loop sees the flag within a frame, but loading a large Work can take seconds. A
// program still running this long after the stop removes its temporary files and ends at once:
// caches are written so that an end at any moment leaves none half-made.
constexpr std::chrono::milliseconds kStopGrace{800};

void EndAfterGrace() {
    while (sem_wait(&stopPosted) != 0) {
    }
    std::this_thread::sleep_for(kStopGrace);
    base::TerminationCleanup::RemoveAllNow();
    _exit(0);
}

}  // namespace

bool InstallStopSignals() {
    sem_init(&stopPosted, 0, 0);
    bool graceStarted = true;
    try {
        std::thread(EndAfterGrace).detach();
    } catch (const std::system_error&) {
        graceStarted = false;
    }
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    return graceStarted;
}

bool StopRequested() {
    return stopRequested != 0;
}

}  // namespace velmora::app::screensaver
