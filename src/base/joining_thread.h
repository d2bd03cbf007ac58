#pragma once

#include <thread>
#include <utility>

namespace velmora::base {

// A thread that is joined when it goes out of scope: std::jthread without its stop token, which
// the C++ library of the WebAssembly build does not have yet.
class JoiningThread {
  public:
    template <class Function>
    explicit JoiningThread(Function&& function) : thread_(std::forward<Function>(function)) {}
    JoiningThread(JoiningThread&&) noexcept = default;
    JoiningThread& operator=(JoiningThread&&) = delete;
    ~JoiningThread() {
        if (thread_.joinable())
            thread_.join();
    }

  private:
    std::thread thread_;
};

}  // namespace velmora::base
