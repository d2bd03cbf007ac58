/*
 * Runs a thread that calls `block` about every 10 ms with as many frames as the clock says are
 * due. Start ends an earlier run first, and Stop joins the thread, so `block` is not called after
 * it returns.
 */
#include "platform/null/paced_pump.h"

#include <chrono>

namespace velmora::platform {

bool PacedPump::Start(int sampleRate, Block block) {
    Stop();
    auto pace = [this, sampleRate, block = std::move(block)] {
        using Clock = std::chrono::steady_clock;
        constexpr std::size_t kMaxBlock = 4096;
        std::vector<float> buffer(kMaxBlock * 2);
        const auto start = Clock::now();
        long long done = 0;
        while (running_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            // Counted from the start, so rounding does not add up: at 44100, the first 10 ms make
            // 441 frames.
            long long due = elapsed.count() * sampleRate / 1000000 - done;
            // After a stall (a suspended machine) catch up at most one block, as a device would.
            if (due > static_cast<long long>(kMaxBlock)) {
                // The excess counts as done and is skipped: of 48000 due, 43904 are dropped and
                // 4096 pulled.
                done += due - static_cast<long long>(kMaxBlock);
                due = kMaxBlock;
            }
            if (due <= 0)
                continue;
            block(buffer.data(), static_cast<std::size_t>(due));
            done += due;
        }
    };
    // Set before the thread exists, or its loop could end at once.
    running_ = true;
    try {
        thread_ = std::thread(std::move(pace));
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

void PacedPump::Stop() {
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

}  // namespace velmora::platform
