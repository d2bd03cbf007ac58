#include "base/termination_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/temp_file_list.h"

namespace velmora::base {
namespace {

namespace fs = std::filesystem;

struct Registry {
    std::mutex mutex;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::pair<fs::path, bool>> paths;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

sigset_t TerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

[[noreturn]] void WaitAndEnd(sigset_t signals) {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    TerminationCleanup::RemoveAllNow();
    // Ended by the signal itself: unblocked in this thread only, with its default action.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace

TerminationCleanup::Registration& TerminationCleanup::Registration::operator=(
    Registration&& other) noexcept {
    if (this != &other) {
        Release();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void TerminationCleanup::Registration::Release() {
    if (id_ != 0) {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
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
        sigset_t signals = TerminationSignals();
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        std::thread(WaitAndEnd, signals).detach();
    });
}

void TerminationCleanup::RemoveAllNow() {
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& [id, entry] : registry.paths) {
            std::error_code error;
            if (entry.second) {
                fs::remove_all(entry.first, error);
            } else {
                fs::remove(entry.first, error);
            }
        }
        registry.paths.clear();
    }
    ProcessTempFileList().PurgeTempFiles();
}

}  // namespace velmora::base
