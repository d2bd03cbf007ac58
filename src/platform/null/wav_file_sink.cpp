/*
 * Stores float stereo blocks in a WAV file at offsets worked out from the count of frames already
 * stored, then rewrites the header. In real time the pump pulls and writes the blocks; otherwise
 * the caller passes them to Write.
 */
#include "platform/null/wav_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/wav_header.h"

namespace velmora::platform {

WavFileSink::WavFileSink(std::string path, int sampleRate, bool realTime)
    : path_(std::move(path)), sampleRate_(sampleRate), realTime_(realTime) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        WriteHeader();
}

WavFileSink::~WavFileSink() {
    // The pump's callback writes through this object, so the pump is stopped before the descriptor
    // is closed.
    pump_.Stop();
    if (fd_ >= 0)
        ::close(fd_);
}

bool WavFileSink::Start(PullFunction pull) {
    return !realTime_ ||
           pump_.Start(sampleRate_, [this, pull = std::move(pull)](float* stereo, std::size_t n) {
               pull(stereo, n);
               Write(stereo, n);
           });
}

void WavFileSink::Write(const float* stereo, std::size_t frames) {
    std::lock_guard lock(mutex_);
    if (fd_ < 0)
        return;
    const std::size_t bytes = frames * 2 * sizeof(float);
    // A frame takes 8 bytes, so after 100 frames the next block goes to 44 + 800 = 844. A failed
    // or short write leaves the count as it was, and the next block reuses the offset.
    const off_t at = static_cast<off_t>(kWavHeaderSize + frames_ * 2 * sizeof(float));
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
    const uint32_t data = static_cast<uint32_t>(frames_ * 2 * sizeof(float));
    const auto h = WavHeader({kWavIeeeFloat, 2, static_cast<uint32_t>(sampleRate_), 32}, data);
    if (::pwrite(fd_, h.data(), h.size(), 0) != static_cast<ssize_t>(h.size())) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace velmora::platform
