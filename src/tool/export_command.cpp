/*
 * Plays a file without a display and hands each chosen frame, followed by the stretch of sound
 * that belongs to it, to the encoder. The player's sounds go into a mixer whose output is
 * captured, and the mixer advances only when the frame loop asks, so picture and sound keep step
 * whatever the speed of encoding. A GIF takes two passes: a separate player first shows the same
 * frames to build the palette, which must be finished before the encoder opens. Finishing the
 * encoder comes last and completes the file.
 */
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/audio_output.h"
#include "platform/capture_audio_sink.h"
#include "tool/export_encoder.h"
#include "tool/render_session.h"
#include "tool/subcommands.h"

namespace velmora::tool {
namespace {

constexpr char kHelp[] =
    "usage: velmora-tool export FILE -o OUT.mp4|OUT.webm|OUT.gif [--frames SPEC] [--seed N]\n"
    "                           [--modes LIST] [--time YYYY-MM-DDTHH:MM:SS]\n"
    "\n"
    "Plays FILE headlessly, as render does, and encodes its frames at its own frame rate into a\n"
    "video file, with the sound of the Work mixed in (.mp4: H.264 and AAC, .webm: VP9 and Opus,\n"
    ".gif: pictures only). Without --frames the whole timeline is exported.\n"
    "Exit status: 0 done, 1 the file did not load or the video could not be written, 2 bad\n"
    "arguments; a fatal condition exits with its own code after its message.\n";

// The capture, the encoder and the samples counted per frame all use this one rate. If they
// differed, the sound would drift away from the pictures.
constexpr int kSampleRate = 48000;

// The colours of the frames, from a first pass over them with a player of their own.
std::string GatherPalette(const player::HeadlessPlayer::Options& options, const std::string& file,
                          const std::vector<int32_t>& frames, ExportPalette& palette) {
    // A second player keeps the export's own player at its starting frame, and silent media keep
    // this pass out of the captured sound.
    player::HeadlessPlayer scout(options, SilentMedia());
    if (!scout.Open(file).opened) {
        return "the file did not load again for its palette";
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        int result = 0;
        const render::CSurface* picture = scout.StepTo(frames[i], result);
        if (picture == nullptr) {
            return "frame " + std::to_string(frames[i]) + " cannot be shown (code " +
                   std::to_string(result) + ")";
        }
        // The size is known only once a picture has been shown, so the palette opens on the first
        // frame. An empty list would reach Finish unopened; the caller has already turned that
        // away.
        std::string failed =
            i == 0 ? palette.Open(picture->Width(), picture->Height()) : std::string();
        if (failed.empty()) {
            failed = palette.AddFrame(*picture);
        }
        if (!failed.empty()) {
            return failed;
        }
    }
    return palette.Finish();
}

}  // namespace

int RunExport(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("export", kHelp, args,
                                   {"-o", "--frames", kSeedOption, kModesOption, kTimeOption}, {});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1 || !a.values.count("-o")) {
        return UsageError("export", "expected FILE -o OUT.mp4|OUT.webm|OUT.gif (see --help)");
    }
    std::filesystem::path out = a.values.at("-o");
    std::string extension = out.extension().string();
    // The comparison is case-sensitive, so "clip.MP4" is refused.
    if (extension != ".mp4" && extension != ".webm" && extension != ".gif") {
        return UsageError("export", "the output must end in .mp4, .webm or .gif");
    }
    // Stays unset without --frames, because the length of the timeline is known only after the
    // file has been opened.
    std::optional<std::vector<int32_t>> frames;
    if (a.values.count("--frames")) {
        auto selected = player::ParseFrameSpec(a.values.at("--frames"));
        if (!selected) {
            return UsageError("export", selected.error());
        }
        frames = std::move(selected).value();
    }
    auto options = SessionOptions(a);
    if (!options) {
        return UsageError("export", options.error());
    }

    // The Work's sounds play into a capture that follows the frames, not into a device.
    auto sink =
        std::make_unique<platform::CaptureAudioSink>(kSampleRate, true, "the export's sound track");
    // Taken before the sink is moved into the mixer, to read the captured samples later. `media`
    // owns both from then on and is declared before the player, so it also outlives the player
    // that uses it.
    platform::CaptureAudioSink* capture = sink.get();
    const media::OwnedMediaServices media(std::make_unique<platform::AudioOutput>(std::move(sink)));
    platform::AudioOutput* mix = media.output.get();

    const bool gif = extension == ".gif";
    auto& playerOptions = *options;
    // A GIF has no sound: its movies show the picture of each frame's own position, so that
    // both passes over the frames see the same pictures.
    playerOptions.playMedia = !gif;
    // Both passes start the clocks at the same time.
    if (!playerOptions.time) {
        playerOptions.time = std::time(nullptr);
    }
    player::HeadlessPlayer player(playerOptions, media.services);
    if (auto status = OpenForCommand("export", player, a.positional[0])) {
        return *status;
    }
    player::PlaybackEngine& engine = player.Engine();
    const player::PlaybackState& state = engine.state;
    // The range starts at the frame the player stands on after opening, which need not be the
    // timeline's first frame.
    int32_t first = state.currentFrame;
    if (!frames) {
        frames.emplace();
        for (int32_t f = first; f <= state.lastFrame; ++f) {
            frames->push_back(f);
        }
    }
    // The emptiness test must come first, as front() and back() need an element. Comparing just
    // the two ends relies on the list being in ascending order.
    if (frames->empty() || frames->front() < first || frames->back() > state.lastFrame) {
        return UsageError("export", "the frames run from " + std::to_string(first) + " to " +
                                        std::to_string(state.lastFrame) + " here");
    }
    // The picture shown after opening fixes the size of the video before any frame has been
    // stepped to.
    const render::CSurface* picture = player.Picture();
    if (picture == nullptr || picture->IsEmpty()) {
        return Failure("export", "the file has no picture to export");
    }

    // FFmpeg logs to standard error by default, where the progress line is drawn too.
    av_log_set_level(AV_LOG_ERROR);
    ExportPalette palette;
    if (gif) {
        if (std::string failed = GatherPalette(playerOptions, a.positional[0], *frames, palette);
            !failed.empty()) {
            return Failure("export", failed);
        }
    }
    // Declared after `palette`, whose address it is given, so that it is destroyed first.
    ExportEncoder encoder;
    ExportEncoder::Options encoding;
    encoding.path = out;
    encoding.width = picture->Width();
    encoding.height = picture->Height();
    encoding.msPerFrame = state.msPerFrame;
    encoding.withSound = !gif;
    encoding.palette = &palette;
    encoding.sampleRate = kSampleRate;
    if (std::string failed = encoder.Open(encoding); !failed.empty()) {
        return Failure("export", failed);
    }
    // Progress is shown only when standard error is a terminal. The carriage return redraws one
    // line, which would pile up in a log file.
    bool terminal = isatty(2) != 0;
    // Not always whole: 50 ms gives 2400 samples, 33.3 ms gives 1598.4.
    double samplesPerFrame = state.msPerFrame * kSampleRate / 1000.0;
    int64_t samplesDone = 0;
    for (size_t i = 0; i < frames->size(); ++i) {
        int32_t frame = (*frames)[i];
        int result = 0;
        // Stepping comes before the mixer is pumped, so a sound started by this frame falls into
        // this frame's samples.
        picture = player.StepTo(frame, result);
        if (picture == nullptr) {
            return Failure("export", "frame " + std::to_string(frame) + " cannot be shown (code " +
                                         std::to_string(result) + ")");
        }
        if (std::string failed = encoder.AddFrame(*picture); !failed.empty()) {
            return Failure("export", failed);
        }
        // The sound of this frame's time, whole samples with the remainder carried on.
        int64_t samplesDue = std::llround((i + 1) * samplesPerFrame);
        // The total due is rounded from the frame count each time, so errors do not add up: at
        // 1598.4 samples a frame the totals 1598, 3197 and 4795 give steps of 1598, 1599 and 1598.
        // It counts exported frames, not frame numbers, so a selection with gaps gets no extra
        // sound for the frames left out.
        mix->Pump(static_cast<std::size_t>(samplesDue - samplesDone));
        samplesDone = samplesDue;
        std::vector<float> sound = capture->Take();
        // The samples are interleaved stereo, so 4800 floats make 2400 sample frames.
        if (std::string failed = encoder.AddSound(sound.data(), sound.size() / 2);
            !failed.empty()) {
            return Failure("export", failed);
        }
        if (terminal) {
            std::fprintf(stderr, "\rvelmora-tool export: frame %d (%zu of %zu)", frame, i + 1,
                         frames->size());
        }
    }
    if (terminal) {
        std::fprintf(stderr, "\n");
    }
    // The encoders may still hold frames back at this point, so a failure here means a failed
    // export although each frame was accepted.
    if (std::string failed = encoder.Finish(); !failed.empty()) {
        return Failure("export", failed);
    }
    return kExitSound;
}

}  // namespace velmora::tool
