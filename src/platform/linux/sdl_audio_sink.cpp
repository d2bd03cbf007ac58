/*
 * Plays pulled stereo float samples through an SDL audio device. OpenSdlAudioSink starts the
 * subsystem, builds the sink and opens the device with the sink as callback data. Start and Stop
 * then swap `pull_` under the device lock, because Callback reads it on SDL's audio thread. The
 * sink owns both the device and one reference to the audio subsystem.
 */
#include "platform/linux/sdl_audio_sink.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

namespace velmora::platform {

namespace {

class SdlAudioSink : public AudioSink {
  public:
    SdlAudioSink(SDL_AudioDeviceID device, int rate, std::string name)
        : device_(device), rate_(rate), name_(std::move(name)) {}
    // The callback must have ended before the members go, so the device is closed first; leaving
    // the subsystem balances the SDL_InitSubSystem in OpenSdlAudioSink.
    ~SdlAudioSink() override {
        Stop();
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    int SampleRate() const override { return rate_; }
    bool RealTime() const override { return true; }
    bool Silent() const override { return false; }
    std::string Describe() const override { return "sdl:" + name_; }
    bool Start(PullFunction pull) override {
        SDL_LockAudioDevice(device_);
        pull_ = std::move(pull);
        SDL_UnlockAudioDevice(device_);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    // Taking the lock waits for a callback in progress, so once this returns the old `pull_` is no
    // longer called and what it refers to may be destroyed.
    void Stop() override {
        SDL_PauseAudioDevice(device_, 1);
        SDL_LockAudioDevice(device_);
        pull_ = nullptr;
        SDL_UnlockAudioDevice(device_);
    }
    static void Callback(void* self, Uint8* stream, int bytes) {
        auto* sink = static_cast<SdlAudioSink*>(self);
        // A frame is two floats, 8 bytes: a request of 8192 bytes asks for 1024 frames.
        const std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
        if (sink->pull_) {
            sink->pull_(reinterpret_cast<float*>(stream), frames);
        } else {
            SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
        }
    }
    void SetDevice(SDL_AudioDeviceID device, int rate) {
        device_ = device;
        rate_ = rate;
    }

  private:
    SDL_AudioDeviceID device_;
    int rate_;
    std::string name_;
    PullFunction pull_;
};

}  // namespace

namespace {

// SDL's ALSA backend lets ALSA print its own complaints when there is no card; the missing device
// is reported once by the output instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

base::Expected<std::unique_ptr<AudioSink>> OpenSdlAudioSink(int sampleRate) {
    snd_lib_error_set_handler(&QuietAlsa);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return base::Unexpected{std::string(SDL_GetError())};
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    // Made before the device, since `want.userdata` needs its address; device 0 stands for none
    // until SetDevice.
    auto sink = std::make_unique<SdlAudioSink>(0, sampleRate, driver != nullptr ? driver : "");
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioSink::Callback;
    want.userdata = sink.get();
    SDL_AudioSpec have{};
    // Only the rate may differ: the mixer makes stereo float and SDL converts the rest.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        return base::Unexpected{
            std::string(SDL_GetError())};  // the sink's destructor leaves the subsystem
    }
    // SDL opens devices paused, so the real rate is in place before Start lets samples flow.
    sink->SetDevice(device, have.freq);
    return std::unique_ptr<AudioSink>(std::move(sink));
}

}  // namespace velmora::platform
