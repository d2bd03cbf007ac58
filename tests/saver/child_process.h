#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program of ours run as the desktop runs it: its own process and environment, as a saver
// daemon starts a screen saver (and ends it with SIGTERM) or a file manager a thumbnailer.
class ChildProcess {
  public:
    // Starts `program` with `arguments`; the environment is ours with each "NAME=VALUE" of `set`
    // added and each name of `unset` removed.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& set = {},
                 const std::vector<std::string>& unset = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running();
    // Whether the program has set a handler of its own for `signal` (read from /proc): the
    // moment from which a signal tests its handling rather than the process's start-up.
    bool Handles(int signal) const;
    void Signal(int signal);
    // Waits up to `milliseconds` for the end; true and the wait status when it ended.
    bool WaitForExit(int milliseconds, int& status);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};
