// The engine as the page's worker drives it: the desktop's headless player (virtual display,
// fake clock stepped frame by frame, offscreen full screen), its pictures handed out as RGBA for
// a canvas and its sound pumped with each frame's time for the page's Web Audio graph.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <memory>

#include "base/cp932.h"
#include "media/media_services.h"
#include "package/work_package.h"
#include "platform/audio_output.h"
#include "platform/capture_audio_sink.h"
#include "platform/web/web_media.h"
#include "player/headless_player.h"

namespace velmora::platform::web {
namespace {

using emscripten::val;

constexpr int kSampleRate = 48000;

// The page's Web Audio graph as the output device, one for the page. The worker that runs the
// engine cannot reach an audio context, so the output is pumped with each frame's time and the
// page schedules the blocks it is handed; the mixer and its volume arithmetic are the desktop's.
struct PageAudio {
    explicit PageAudio(std::unique_ptr<CaptureAudioSink> made)
        : sink(made.get()), media(std::make_unique<AudioOutput>(std::move(made))) {}
    CaptureAudioSink* sink;  // owned by the output
    media::OwnedMediaServices media;
};

PageAudio& Page() {
    static PageAudio page(std::make_unique<CaptureAudioSink>(kSampleRate, false, "Web Audio"));
    return page;
}

std::string Text(const std::string& cp932) {
    return base::Cp932ToUtf8(cp932);
}

class WebPlayer {
  public:
    // `time` is the clocks' wall time in seconds since 1970, or NaN for the real time; with
    // `playMedia` sounds play (pumped by TakeSound), as a viewer hears them. `workFolder` holds
    // the extracted Works (empty: the user's private work folder).
    WebPlayer(double seed, double time, bool playMedia, const std::string& workFolder) {
        player::HeadlessPlayer::Options options;
        options.seed = static_cast<std::uint32_t>(seed);
        if (!std::isnan(time))
            options.time = static_cast<std::time_t>(time);
        options.playMedia = playMedia;
        options.package.programPath = "velmora";
        options.package.threads = 1;
        options.package.workFolder = workFolder;
        player_ = std::make_unique<player::HeadlessPlayer>(options, Page().media.services);
    }

    val Open(const std::string& path) {
        TakeRefusedMedia();
        player::OpenOutcome outcome = player_->Open(path);
        val result = val::object();
        result.set("opened", outcome.opened);
        result.set("code", outcome.loadResult);
        result.set("message", outcome.message);
        val refused = val::array();
        for (const std::string& kind : TakeRefusedMedia())
            refused.call<void>("push", kind);
        result.set("refused", refused);
        if (outcome.fatal) {
            result.set("fatal", outcome.fatal->message);
            result.set("exitCode", outcome.fatal->exitCode);
        }
        return result;
    }

    val Info() {
        const player::PlaybackState& state = player_->Engine().state;
        const loader::Scene& scene = player_->Engine().Scene();
        val info = val::object();
        info.set("mediaKind", static_cast<int>(player_->Engine().MediaKind()));
        info.set("firstFrame", state.firstFrame);
        info.set("lastFrame", state.lastFrame);
        info.set("currentFrame", state.currentFrame);
        info.set("msPerFrame", state.msPerFrame);
        info.set("speed", state.speed);
        info.set("contentWidth", state.contentWidth);
        info.set("contentHeight", state.contentHeight);
        info.set("author", Text(scene.work.author));
        info.set("appInfo", Text(scene.work.appInfo));
        info.set("displayMode", Text(scene.work.displayMode));
        return info;
    }

    int StepTo(int frame) {
        int result = 0;
        picture_ = player_->StepTo(frame, result);
        return picture_ ? 0 : (result != 0 ? result : 1);
    }

    // The picture the open showed, without a repaint: a repaint ticks the scene, and the frames
    // after it would no longer be the ones the command-line render steps to.
    int ShowOpened() {
        picture_ = player_->Picture();
        return picture_ ? 0 : 1;
    }

    int CurrentFrame() { return player_->Engine().state.currentFrame; }
    int Width() const { return picture_ ? picture_->Width() : 0; }
    int Height() const { return picture_ ? picture_->Height() : 0; }

    // The picture of the frame shown, as the RGBA rows of an ImageData (a view into the module's
    // memory, valid until the next call).
    val Pixels() {
        if (!picture_)
            return val::null();
        const int width = picture_->Width();
        const int height = picture_->Height();
        rgba_.resize(static_cast<std::size_t>(width) * height * 4);
        std::uint8_t* out = rgba_.data();
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = picture_->Row(y);
            for (int x = 0; x < width; ++x) {
                std::uint32_t p = row[x];
                *out++ = static_cast<std::uint8_t>(p >> 16);
                *out++ = static_cast<std::uint8_t>(p >> 8);
                *out++ = static_cast<std::uint8_t>(p);
                *out++ = 255;
            }
        }
        return val(emscripten::typed_memory_view(rgba_.size(), rgba_.data()));
    }

  private:
    std::unique_ptr<player::HeadlessPlayer> player_;
    const render::CSurface* picture_ = nullptr;
    std::vector<std::uint8_t> rgba_;
};

// Mixes `frames` frames of every playing stream and hands them out interleaved.
val TakeSound(int frames) {
    if (frames > 0)
        Page().media.output->Pump(static_cast<std::size_t>(frames));
    std::vector<float> samples = Page().sink->Take();
    val out = val::global("Float32Array").new_(samples.size());
    out.call<void>("set", val(emscripten::typed_memory_view(samples.size(), samples.data())));
    return out;
}

// The viewer's volume and balance (hundredths of a decibel) as the output's master gain, with
// the desktop's arithmetic.
void SetMasterVolume(int volume, int balance) {
    float left = 1.0f;
    float right = 1.0f;
    ChannelGains(volume, balance, left, right);
    Page().media.output->SetMasterGain(left, right);
}

val WantedSounds() {
    val list = val::array();
    for (const WantedSound& wanted : TakeWantedSounds()) {
        val entry = val::object();
        entry.set("key", wanted.key);
        val bytes = val::global("Uint8Array").new_(wanted.bytes.size());
        bytes.call<void>(
            "set", val(emscripten::typed_memory_view(wanted.bytes.size(), wanted.bytes.data())));
        entry.set("bytes", bytes);
        list.call<void>("push", entry);
    }
    return list;
}

void ProvideSoundSamples(const std::string& key, val stereo, bool decoded) {
    std::vector<float> samples;
    if (decoded)
        samples = emscripten::convertJSArrayToNumberVector<float>(stereo);
    ProvideSound(key, std::move(samples), decoded);
}

// The media refused since the last call (an object may open its medium when it first plays).
val RefusedMedia() {
    val refused = val::array();
    for (const std::string& kind : TakeRefusedMedia())
        refused.call<void>("push", kind);
    return refused;
}

// Extracts a Work's package into `workFolder` on one thread, as an open does before it loads;
// 0 when its table file is ready (the benchmark times this against the native build).
int ExtractWork(const std::string& path, const std::string& workFolder) {
    package::PackageSettings settings;
    settings.programPath = "velmora";
    settings.workFolder = workFolder;
    settings.threads = 1;
    auto prepared = package::PrepareTableFile(path, settings);
    if (!prepared) {
        return prepared.error().exitCode == 0 ? 1 : prepared.error().exitCode;
    }
    return prepared->code;
}

int SampleRate() {
    return kSampleRate;
}

}  // namespace

EMSCRIPTEN_BINDINGS(velmora) {
    emscripten::class_<WebPlayer>("Player")
        .constructor<double, double, bool, std::string>()
        .function("open", &WebPlayer::Open)
        .function("info", &WebPlayer::Info)
        .function("stepTo", &WebPlayer::StepTo)
        .function("showOpened", &WebPlayer::ShowOpened)
        .function("currentFrame", &WebPlayer::CurrentFrame)
        .function("width", &WebPlayer::Width)
        .function("height", &WebPlayer::Height)
        .function("pixels", &WebPlayer::Pixels);
    emscripten::function("takeSound", &TakeSound);
    emscripten::function("setMasterVolume", &SetMasterVolume);
    emscripten::function("wantedSounds", &WantedSounds);
    emscripten::function("provideSound", &ProvideSoundSamples);
    emscripten::function("sampleRate", &SampleRate);
    emscripten::function("refusedMedia", &RefusedMedia);
    emscripten::function("extractWork", &ExtractWork);
}

}  // namespace velmora::platform::web
