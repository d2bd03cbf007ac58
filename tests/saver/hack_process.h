#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The screen saver program run as a saver daemon runs it: its own process, its own environment,
// ended with SIGTERM.
class HackProcess {
  public:
    // Starts `program` with `arguments`; the environment is ours with each "NAME=VALUE" of `set`
    // added and each name of `unset` removed.
    HackProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& set = {},
                const std::vector<std::string>& unset = {});
    ~HackProcess();
    HackProcess(const HackProcess&) = delete;
    HackProcess& operator=(const HackProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running();
    void Signal(int signal);
    // Waits up to `milliseconds` for the end; true and the wait status when it ended.
    bool WaitForExit(int milliseconds, int& status);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};
