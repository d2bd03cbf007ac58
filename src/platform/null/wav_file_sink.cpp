#include "platform/null/wav_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace velmora::platform {

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr std::size_t kHeaderSize = 44;

}  // namespace

WavFileSink::WavFileSink(std::string path, int sampleRate, bool realTime)
    : path_(std::move(path)), sampleRate_(sampleRate), realTime_(realTime) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        WriteHeader();
}

WavFileSink::~WavFileSink() {
    pump_.Stop();
    if (fd_ >= 0)
        ::close(fd_);
}

bool WavFileSink::Start(PullFunction pull) {
    if (realTime_) {
        pump_.Start(sampleRate_, [this, pull = std::move(pull)](float* stereo, std::size_t n) {
            pull(stereo, n);
            Write(stereo, n);
        });
    }
    return true;
}

void WavFileSink::Write(const float* stereo, std::size_t frames) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0)
        return;
    const std::size_t bytes = frames * 2 * sizeof(float);
    const off_t at = static_cast<off_t>(kHeaderSize + frames_ * 2 * sizeof(float));
    if (::pwrite(fd_, stereo, bytes, at) != static_cast<ssize_t>(bytes))
        return;
    frames_ += frames;
    WriteHeader();
}

uint64_t WavFileSink::FramesWritten() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

void WavFileSink::WriteHeader() {
    uint8_t h[kHeaderSize] = {};
    const uint32_t data = static_cast<uint32_t>(frames_ * 2 * sizeof(float));
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 3);  // IEEE float
    Put16(h + 22, 2);
    Put32(h + 24, static_cast<uint32_t>(sampleRate_));
    Put32(h + 28, static_cast<uint32_t>(sampleRate_) * 8);
    Put16(h + 32, 8);
    Put16(h + 34, 32);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    if (::pwrite(fd_, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace velmora::platform
