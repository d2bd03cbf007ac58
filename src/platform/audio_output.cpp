/*
 * Mixes streams into stereo blocks and delivers them to one sink. A real-time sink calls
 * AudioMixer::Mix through the callback given to it at construction, while for other sinks the
 * caller drives Pump, which mixes and writes block by block. The mixer's mutex guards the stream
 * list and the scratch buffer; gains travel through atomics, so changing a volume never waits for
 * a mix. The opening functions choose the sink from a text and fall back to a silent output that
 * carries a notice.
 */
#include "platform/audio_output.h"

#include <algorithm>
#include <cmath>

#include "platform/audio_sink.h"
#include "platform/linux/sdl_audio_sink.h"
#include "platform/null/null_audio_sink.h"
#include "platform/null/wav_file_sink.h"

namespace velmora::platform {

float GainFromVolume(int volume) {
    // Returns an exact 0, where the formula would leave 0.00001 at -10000; Mix compares gains with
    // 0 to skip a stream.
    if (volume <= kSilentVolume)
        return 0.0f;
    if (volume >= 0)
        return 1.0f;
    // Hundredths of a decibel, with 20 dB per factor of ten in amplitude: -2000 gives 0.1 and -600
    // about 0.5.
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

void ChannelGains(int volume, int balance, float& left, float& right) {
    const float gain = GainFromVolume(volume);
    balance = std::clamp(balance, -10000, 10000);
    left = gain;
    right = gain;
    // The balance only ever lowers one channel. Volume -2000 with balance -600 gives left 0.1 and
    // right about 0.05; at either end of the range the factor is exactly 0.
    if (balance < 0)
        right *= GainFromVolume(balance);
    if (balance > 0)
        left *= GainFromVolume(-balance);
}

// The volume starts at silent, so a new stream is pulled but not heard until SetVolume is called.
AudioStream::AudioStream(std::shared_ptr<AudioSource> source) : source_(std::move(source)) {
    UpdateGains();
}

void AudioStream::SetVolume(int volume) {
    volume_.store(volume);
    UpdateGains();
}

void AudioStream::SetBalance(int balance) {
    balance_.store(balance);
    UpdateGains();
}

void AudioStream::UpdateGains() {
    float left = 0.0f;
    float right = 0.0f;
    ChannelGains(volume_.load(), balance_.load(), left, right);
    // Relaxed order is enough: the mixer reads each gain as a plain number, and no other data is
    // published through it.
    leftGain_.store(left, std::memory_order_relaxed);
    rightGain_.store(right, std::memory_order_relaxed);
}

std::shared_ptr<AudioStream> AudioMixer::AddStream(std::shared_ptr<AudioSource> source) {
    auto stream = std::make_shared<AudioStream>(std::move(source));
    // Taken after the stream is built, so a running mix is held up only for the insertion. Mix
    // holds this same non-recursive mutex while it pulls, so a source must not add or remove
    // streams from its Pull.
    std::lock_guard lock(mutex_);
    streams_.push_back(stream);
    return stream;
}

// Waits for a running Mix, so after the return the mixer no longer pulls this stream. A stream
// that is not in the list is ignored.
void AudioMixer::RemoveStream(const std::shared_ptr<AudioStream>& stream) {
    std::lock_guard lock(mutex_);
    std::erase(streams_, stream);
}

std::size_t AudioMixer::StreamCount() const {
    std::lock_guard lock(mutex_);
    return streams_.size();
}

void AudioMixer::SetMasterGain(float left, float right) {
    masterLeft_.store(left);
    masterRight_.store(right);
}

void AudioMixer::Mix(float* out, std::size_t frames, bool mayWait) {
    // Starts from silence, so a source that delivers fewer frames than asked, or none, leaves no
    // old samples behind.
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard lock(mutex_);
    // Grows but never shrinks, so blocks up to the largest size seen need no further allocation.
    if (scratch_.size() < frames * 2)
        scratch_.resize(frames * 2);
    float* scratch = scratch_.data();
    // The count a source returns is capped at the frames requested, which keeps the loop below
    // inside the scratch buffer.
    for (const auto& stream : streams_) {
        // A silent stream is still pulled: its position must keep moving with the others.
        const std::size_t got = std::min(stream->Source().Pull(scratch, frames, mayWait), frames);
        const float left = stream->LeftGain();
        const float right = stream->RightGain();
        if (left == 0.0f && right == 0.0f)
            continue;
        for (std::size_t i = 0; i < got; ++i) {
            out[2 * i] += scratch[2 * i] * left;
            out[2 * i + 1] += scratch[2 * i + 1] * right;
        }
    }
    // Read once, so the whole block has one master gain. Clipping comes after the sum and the
    // master: two samples of 0.8 add up to 1.6, which a master of 0.5 brings to 0.8 unclipped,
    // while a master of 1 leaves it to be cut to 1.
    const float masterLeft = masterLeft_.load();
    const float masterRight = masterRight_.load();
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = std::clamp(out[2 * i] * masterLeft, -1.0f, 1.0f);
        out[2 * i + 1] = std::clamp(out[2 * i + 1] * masterRight, -1.0f, 1.0f);
    }
}

AudioOutput::AudioOutput(std::unique_ptr<AudioSink> sink, std::string notice)
    : sink_(std::move(sink)), notice_(std::move(notice)) {
    sampleRate_ = sink_->SampleRate();
    // A sink that is not real time is never started and still counts as started. The callback
    // keeps this pointer, so the object must stay at its address, and it passes false so that
    // sources do not block the sink's thread.
    if (sink_->RealTime() && !sink_->Start([this](float* stereo, std::size_t frames) {
            mixer_.Mix(stereo, frames, false);
        })) {
        // The Work still plays; only its sound is lost, and the user is told so.
        started_ = false;
        if (!notice_.empty())
            notice_ += "; ";
        notice_ += "the audio output " + sink_->Describe() + " cannot start; playing silently";
    }
}

AudioOutput::~AudioOutput() {
    // Must come first: mixer_ is destroyed before sink_, and the callback uses it until Stop
    // returns.
    sink_->Stop();
}

bool AudioOutput::RealTime() const {
    return sink_->RealTime();
}
bool AudioOutput::Silent() const {
    // A failed start counts as silent whatever the sink itself reports.
    return !started_ || sink_->Silent();
}
std::string AudioOutput::Describe() const {
    return sink_->Describe();
}

void AudioOutput::Pump(std::size_t frames) {
    if (sink_->RealTime())
        return;
    constexpr std::size_t kBlock = 1024;
    pumpBuffer_.resize(kBlock * 2);
    // Fixed blocks bound the buffer for any request: 2500 frames go out as 1024, 1024 and 452.
    // Passing true lets sources wait for their decoders, as no device is running dry.
    while (frames > 0) {
        const std::size_t n = std::min(frames, kBlock);
        mixer_.Mix(pumpBuffer_.data(), n, true);
        sink_->Write(pumpBuffer_.data(), n);
        frames -= n;
    }
}

namespace {

constexpr int kDefaultRate = 48000;

}  // namespace

std::unique_ptr<AudioOutput> OpenSilentAudioOutput(std::string notice) {
    return std::make_unique<AudioOutput>(std::make_unique<NullAudioSink>(kDefaultRate, true),
                                         std::move(notice));
}

std::unique_ptr<AudioOutput> OpenAudioOutput(std::string_view choice) {
    if (choice == "null")
        return OpenSilentAudioOutput({});
    if (choice.starts_with("wav:")) {
        auto sink =
            std::make_unique<WavFileSink>(std::string(choice.substr(4)), kDefaultRate, true);
        // An unwritable path still yields a usable output, with the reason in its notice.
        if (!sink->IsOpen()) {
            return OpenSilentAudioOutput("cannot write the audio file " +
                                         std::string(choice.substr(4)) + "; playing silently");
        }
        return std::make_unique<AudioOutput>(std::move(sink));
    }
    // Empty and "sdl" pass this test and go on to the device.
    if (!choice.empty() && choice != "sdl") {
        return OpenSilentAudioOutput("unknown audio output \"" + std::string(choice) +
                                     "\"; playing silently");
    }
    auto device = OpenSdlAudioSink(kDefaultRate);
    if (!device)
        return OpenSilentAudioOutput("no sound device (" + device.error() + "); playing silently");
    return std::make_unique<AudioOutput>(std::move(device).value());
}

}  // namespace velmora::platform
