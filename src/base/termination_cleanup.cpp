#include "base/termination_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/temp_file_list.h"

namespace velmora::base {
namespace {

namespace fs = std::filesystem;

struct Registry {
    std::mutex mutex;
    // Starts at 1 because id 0 marks a Registration that holds nothing.
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::pair<fs::path, bool>> paths;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

int wakePipe[2] = {-1, -1};

// The handler only passes the signal on to the clean-up thread, which is free to take locks and
// remove folders; the process's signal mask stays as it was, so programs it starts inherit
// nothing unusual.
void PassOn(int signal) {
    // The handler may interrupt code that is about to read errno, so write must not change it.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    (void)!write(wakePipe[1], &byte, 1);
    errno = saved;
}

[[noreturn]] void WaitAndEnd() {
    unsigned char byte = 0;
    while (read(wakePipe[0], &byte, 1) != 1) {
    }
    const int signal = byte;
    TerminationCleanup::RemoveAllNow();
    // Ended by the signal itself, with its default action, so the parent sees how it ended.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    // Reached only if raise returns; SIGTERM, number 15, then gives exit status 143.
    _exit(128 + signal);
}

}  // namespace

TerminationCleanup::Registration& TerminationCleanup::Registration::operator=(
    Registration&& other) noexcept {
    if (this != &other) {
        // The path held so far is dropped first, or its id would stay in the registry with no
        // owner.
        Release();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void TerminationCleanup::Registration::Release() {
    if (id_ != 0) {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        // Only forgets the path and deletes nothing on disk. After RemoveAllNow has emptied the
        // map, erasing the id has no effect.
        registry.paths.erase(id_);
        id_ = 0;
    }
}

TerminationCleanup::Registration TerminationCleanup::RemoveOnSignal(const fs::path& path,
                                                                    bool wholeFolder) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::uint64_t id = registry.nextId++;
    registry.paths.emplace(id, std::make_pair(path, wholeFolder));
    return Registration(id);
}

void TerminationCleanup::Install() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        if (pipe2(wakePipe, O_CLOEXEC) != 0) {
            return;
        }
        // Without the thread the signals keep their default action: the files stay behind for
        // the next run's purge, as after a SIGKILL, and the program does not die of the attempt.
        try {
            std::thread(WaitAndEnd).detach();
        } catch (const std::system_error&) {
            close(wakePipe[0]);
            close(wakePipe[1]);
            return;
        }
        struct sigaction action {};
        action.sa_handler = PassOn;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            sigaction(signal, &action, nullptr);
        }
    });
}

void TerminationCleanup::RemoveAllNow() {
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [id, entry] : registry.paths) {
            // The overloads taking an error code do not throw on a file system error, so one
            // stubborn path does not stop the rest.
            std::error_code error;
            if (entry.second) {
                fs::remove_all(entry.first, error);
            } else {
                fs::remove(entry.first, error);
            }
        }
        registry.paths.clear();
    }
    // Runs after the block above has released the registry's mutex, so that lock is not held while
    // the list takes its own.
    ProcessTempFileList().PurgeTempFiles();
}

}  // namespace velmora::base
