// Movies, sounds and MIDI in the browser. There is no FFmpeg or FluidSynth in the web build: the
// page decodes sounds with the browser's own decoder (decodeAudioData) and hands the samples in
// before the Work is opened again; the bytes of a sound not decoded yet are put on a list for the
// page. Movies and MIDI songs are not decoded in this build and are refused with a message.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "media/decoded_audio.h"
#include "media/media_bytes.h"
#include "media/midi_audio.h"
#include "media/video_decoder.h"
#include "platform/web/web_media.h"

namespace velmora::media {

// ---- bytes -------------------------------------------------------------------------------------

std::shared_ptr<MediaBytes> MediaBytes::FromFile(const std::filesystem::path& path) {
    // With the error code passed in, a failed status check reads as "not a regular file" and
    // returns null instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::shared_ptr<MediaBytes> bytes(new MediaBytes);
    bytes->memory_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The size is taken from the bytes actually read, so ReadAt's bounds match memory_ even if the
    // file's length changes meanwhile.
    bytes->size_ = static_cast<std::int64_t>(bytes->memory_.size());
    bytes->name_ = path.string();
    return bytes;
}

std::shared_ptr<MediaBytes> MediaBytes::FromMemory(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<MediaBytes> bytes(new MediaBytes);
    bytes->memory_.assign(data, data + size);
    bytes->size_ = static_cast<std::int64_t>(size);
    return bytes;
}

MediaBytes::~MediaBytes() = default;

// Returns -1 for a negative offset, 0 at or past the end, and otherwise the number of bytes
// copied, which may be fewer than asked: with 10 bytes held, offset 8 and count 4 give 2.
std::int64_t MediaBytes::ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t count) const {
    if (offset < 0)
        return -1;
    if (offset >= size_)
        return 0;
    // The two checks above keep this difference positive, so the cast to an unsigned type cannot
    // wrap.
    std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(size_ - offset));
    std::memcpy(out, memory_.data() + offset, n);
    return static_cast<std::int64_t>(n);
}

std::string AvErrorText(int code) {
    return "media error " + std::to_string(code);
}

// ---- sound -------------------------------------------------------------------------------------

struct DecodedAudio::Decoder {
    std::shared_ptr<const std::vector<float>> stereo;  // interleaved, at the output rate
    // Counts left/right pairs, half the number of floats in stereo.
    std::size_t frames = 0;
};

base::Expected<std::shared_ptr<DecodedAudio>> DecodedAudio::Open(std::shared_ptr<MediaBytes> bytes,
                                                                 int sampleRate, std::int64_t,
                                                                 base::MemoryBudget* budget) {
    std::vector<std::uint8_t> all(static_cast<std::size_t>(bytes->Size()));
    // A short read counts as a failure. An empty sound passes this test, since 0 bytes are read
    // and 0 expected.
    if (bytes->ReadAt(0, all.data(), all.size()) != bytes->Size()) {
        return base::Unexpected{std::string("cannot read the sound")};
    }
    auto found = platform::web::DecodedSound(all, sampleRate);
    if (!found)
        return base::Unexpected{std::move(found).error()};
    std::shared_ptr<const std::vector<float>> decoded = std::move(found).value();
    // The reservation is a member of the sound, so it stays with it for its whole life. One minute
    // of stereo at 48000 Hz counts as 60 * 48000 * 2 * 4 = 23,040,000 bytes.
    std::shared_ptr<DecodedAudio> audio(new DecodedAudio);
    // The whole sound is held decoded (the browser decodes it at once), so all of it counts.
    audio->reservation_ = base::BudgetReservation(budget, decoded->size() * sizeof(float));
    if (!audio->reservation_.Held()) {
        return base::Unexpected{std::string("the sound's buffers pass the memory budget")};
    }
    audio->rate_ = sampleRate;
    audio->decoder_ = std::make_unique<Decoder>();
    // Shares the sample vector instead of copying it.
    audio->decoder_->stereo = decoded;
    audio->decoder_->frames = decoded->size() / 2;
    // Multiplies in 64 bits before dividing, to keep the milliseconds: 72000 frames at 48000 Hz
    // give 1500. sampleRate must not be 0.
    audio->durationMs_ = static_cast<std::int64_t>(audio->decoder_->frames) * 1000 / sampleRate;
    audio->seekPending_ = false;
    return audio;
}

DecodedAudio::~DecodedAudio() = default;

// Returns frames, not floats, and writes nothing to out beyond them; out needs room for frames * 2
// floats.
std::size_t DecodedAudio::Pull(float* out, std::size_t frames, bool) {
    std::lock_guard lock(mutex_);
    if (!running_ || playFrame_ < 0)
        return 0;
    std::size_t at = static_cast<std::size_t>(playFrame_);
    // The comparison comes first because the subtraction is unsigned and would wrap past the end.
    // With 1000 frames, position 900 and 256 asked for, n is 100, and the next call gives 0.
    std::size_t n = at < decoder_->frames ? std::min(frames, decoder_->frames - at) : 0;
    std::copy_n(decoder_->stereo->data() + at * 2, n * 2, out);
    playFrame_ += static_cast<std::int64_t>(n);
    return n;
}

void DecodedAudio::Start() {
    std::lock_guard lock(mutex_);
    running_ = true;
}

// Keeps playFrame_, so Start resumes where the sound stopped. Pull holds the same lock while it
// copies, so no copy is under way once this returns.
void DecodedAudio::Stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

bool DecodedAudio::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// Leaves running_ alone. At 48000 Hz, 250 ms becomes frame 12000; a time past the end lands on the
// frame count, where Ended is true.
void DecodedAudio::Seek(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    playFrame_ =
        std::clamp<std::int64_t>(ms * rate_ / 1000, 0, static_cast<std::int64_t>(decoder_->frames));
}

std::int64_t DecodedAudio::PositionMs() const {
    std::lock_guard lock(mutex_);
    // Both conversions round down, so a position may read lower than the time sought: at 44100 Hz,
    // 1 ms seeks to frame 44, which reads back as 0 ms.
    return playFrame_ * 1000 / rate_;
}

// Depends on the position alone: reaching the end does not clear running_, and seeking back makes
// this false again.
bool DecodedAudio::Ended() const {
    std::lock_guard lock(mutex_);
    return playFrame_ >= static_cast<std::int64_t>(decoder_->frames);
}

// ---- movies and MIDI ---------------------------------------------------------------------------

struct VideoDecoder::State {};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

base::Expected<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(std::shared_ptr<MediaBytes>,
                                                                 base::MemoryBudget*) {
    // Noted before failing, so that the page can learn the kind from the "refused" list of
    // WebPlayer::Open or from RefusedMedia.
    platform::web::NoteRefusedMedium("movie");
    return base::Unexpected{std::string("movies are not decoded by the web build")};
}

std::int64_t VideoDecoder::OriginUs() const {
    return 0;
}

// Reports that no frame was drawn and leaves the surface untouched.
bool VideoDecoder::ShowFrameAt(std::int64_t, render::CSurface&) {
    return false;
}

struct MidiAudio::Synth {};

base::Expected<std::shared_ptr<MidiAudio>> MidiAudio::Open(const std::vector<std::uint8_t>&,
                                                           const std::filesystem::path&, int,
                                                           base::MemoryBudget*) {
    platform::web::NoteRefusedMedium("MIDI");
    return base::Unexpected{std::string("MIDI is not synthesized by the web build")};
}

}  // namespace velmora::media
