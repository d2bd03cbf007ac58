#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// Volumes are in hundredths of a decibel, from -10000 (silent) to 0 (full); balances run from
// -10000 (right channel silent) to 10000 (left channel silent).
constexpr int kSilentVolume = -10000;
constexpr int kFullVolume = 0;

// Linear gain of a volume; exactly 0 at -10000 and below, 1 at 0 and above.
float GainFromVolume(int volume);
// The gains of both channels: the volume, and the channel away from the balance attenuated by the
// balance's magnitude in the same decibel units.
void ChannelGains(int volume, int balance, float& left, float& right);

// Something that plays: a decoded file, a rendered MIDI song, a tone. Pulled by the mixer on the
// sink's thread.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Writes up to `frames` interleaved stereo float frames at the output rate into `out` and
    // returns how many it wrote (0 while paused or at the end). `mayWait` is set when the sink does
    // not run in real time, so a source may wait for its decoder instead of leaving a gap.
    virtual std::size_t Pull(float* out, std::size_t frames, bool mayWait) = 0;
};

// The place of one source in the mix, with its volume and balance. Changes are heard from the
// next block the sink pulls.
class AudioStream {
  public:
    explicit AudioStream(std::shared_ptr<AudioSource> source);
    void SetVolume(int volume);
    void SetBalance(int balance);
    int Volume() const { return volume_.load(); }
    int Balance() const { return balance_.load(); }
    AudioSource& Source() { return *source_; }
    float LeftGain() const { return leftGain_.load(std::memory_order_relaxed); }
    float RightGain() const { return rightGain_.load(std::memory_order_relaxed); }

  private:
    void UpdateGains();
    std::shared_ptr<AudioSource> source_;
    std::atomic<int> volume_{kSilentVolume};
    std::atomic<int> balance_{0};
    std::atomic<float> leftGain_{0.0f};
    std::atomic<float> rightGain_{0.0f};
};

// Mixes every stream into interleaved stereo float. Safe to call from the sink's thread while the
// user-interface thread adds and removes streams.
class AudioMixer {
  public:
    std::shared_ptr<AudioStream> AddStream(std::shared_ptr<AudioSource> source);
    void RemoveStream(const std::shared_ptr<AudioStream>& stream);
    std::size_t StreamCount() const;
    // Software master gains of both channels (1 = unchanged).
    void SetMasterGain(float left, float right);
    // Fills `frames` stereo frames of `out` with the mix, clipped to -1 ... 1.
    void Mix(float* out, std::size_t frames, bool mayWait);

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<AudioStream>> streams_;
    std::vector<float> scratch_;
    std::atomic<float> masterLeft_{1.0f};
    std::atomic<float> masterRight_{1.0f};
};

class AudioSink;

// One output device with its mixer. The sink decides the rate and who drives the pulling: a
// device thread, a paced thread of ours, or the caller through Pump (sinks that are not real time).
class AudioOutput {
  public:
    explicit AudioOutput(std::unique_ptr<AudioSink> sink, std::string notice = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int SampleRate() const { return sampleRate_; }
    // True when the sink pulls on its own pace; false when Pump drives it.
    bool RealTime() const;
    // No device, or one that could not start: output is thrown away or written to a file.
    bool Silent() const;
    // Why the output is not the device the user would hear, or empty.
    const std::string& Notice() const { return notice_; }
    std::string Describe() const;

    AudioMixer& Mixer() { return mixer_; }
    std::shared_ptr<AudioStream> AddStream(std::shared_ptr<AudioSource> source) {
        return mixer_.AddStream(std::move(source));
    }
    void RemoveStream(const std::shared_ptr<AudioStream>& stream) { mixer_.RemoveStream(stream); }
    void SetMasterGain(float left, float right) { mixer_.SetMasterGain(left, right); }

    // Mixes `frames` frames and hands them to a sink that is not real time; does nothing for a
    // real-time sink.
    void Pump(std::size_t frames);

  private:
    std::unique_ptr<AudioSink> sink_;
    AudioMixer mixer_;
    int sampleRate_ = 48000;
    bool started_ = true;
    std::string notice_;
    std::vector<float> pumpBuffer_;
};

// Makes an output from a choice: "sdl" or empty (the device; silence when no device can be
// opened), "null" or "wav:PATH" (a WAV file written in real time). An unknown choice gives the
// null output with a notice.
std::unique_ptr<AudioOutput> OpenAudioOutput(std::string_view choice);
// The null output, with the reason for the silence as its notice.
std::unique_ptr<AudioOutput> OpenSilentAudioOutput(std::string notice);

}  // namespace velmora::platform
