/*
 * Starts a program with posix_spawn and follows it by process id until its end has been collected.
 * pid_ is positive only after a successful start, and reaped_ is set once Running or WaitForExit
 * sees the end. From then on no method signals or waits for the id, because the system may give it
 * to another process.
 */
#include "child_process.h"

#include <fstream>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& set,
                           const std::vector<std::string>& unset) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // Inherited entries that `set` replaces are dropped, so a name does not appear twice. A
        // name in both lists ends up set.
        const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
            return s.substr(0, s.find('=')) == name;
        });
        if (!replaced && std::find(unset.begin(), unset.end(), name) == unset.end()) {
            environment.push_back(text);
        }
    }
    environment.insert(environment.end(), set.begin(), set.end());

    // These arrays only borrow the strings' memory, so the strings must stay unchanged until the
    // spawn returns.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool ChildProcess::Handles(int signal) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            // Signal n is bit n - 1 of the hexadecimal mask: SIGTERM, 15, is tested as 0x4000.
            return ((caught >> (signal - 1)) & 1u) != 0;
        }
    }
    return false;
}

bool ChildProcess::Running() {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        return true;
    }
    // The exit status is dropped here, so a later WaitForExit returns false.
    reaped_ = true;
    return false;
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, signal);
    }
}

bool ChildProcess::WaitForExit(int milliseconds, int& status) {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    // Time is counted in 5 ms pauses, not by a clock. The check comes first, so a limit of 0 still
    // polls once.
    for (int waited = 0;; waited += 5) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return true;
        }
        if (waited >= milliseconds) {
            return false;
        }
        const timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
