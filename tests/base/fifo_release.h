#pragma once

// For tests that hand a FIFO to code which must refuse it: a blocking open of a FIFO waits for a
// writer for ever, which would hang the test instead of failing it.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace velmora::testing {

// Runs `call` and tells whether it returned within `patience` on its own. A call still stuck
// then (in an open of `fifo` for reading) is released by a writer that opens and closes the FIFO,
// so it returns and the test goes on to fail.
inline bool ReturnsWithoutAWriter(const std::filesystem::path& fifo,
                                  const std::function<void()>& call,
                                  std::chrono::seconds patience = std::chrono::seconds(5)) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(patience) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        // Without O_NONBLOCK this open would itself wait; with it, it succeeds only while a
        // reader is waiting, which is what releases that reader.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    done.get();
    return false;
}

}  // namespace velmora::testing
