#pragma once

#include <cstdint>
#include <filesystem>

namespace velmora::base {

// Temporary files die with the process: a front end ended by SIGTERM, SIGINT or SIGHUP first
// removes the files and folders registered here and every file its TempFileList names, then ends
// by the same signal (so its parent still sees how it ended). A SIGKILL leaves them for the next
// run's purge.
class TerminationCleanup {
  public:
    // Keeps one path registered for as long as it lives.
    class Registration {
      public:
        Registration() = default;
        explicit Registration(std::uint64_t id) : id_(id) {}
        Registration(Registration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration() { Release(); }
        void Release();

      private:
        std::uint64_t id_ = 0;
    };

    // `path` (a file, or with `wholeFolder` a folder and everything in it) goes when the process
    // is ended by one of the signals while the registration lives.
    static Registration RemoveOnSignal(const std::filesystem::path& path, bool wholeFolder = false);

    // Call first thing in main. The handlers of the three signals only wake a thread of its own,
    // which does the clean-up outside the handler; when that thread cannot start, the signals
    // keep their default action. Calling it again does nothing.
    static void Install();

    // The clean-up itself, for a front end that ends the process on its own (a grace timer).
    static void RemoveAllNow();
};

}  // namespace velmora::base
