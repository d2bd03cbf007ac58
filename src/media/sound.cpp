/*
 * Plays one sound under the control of a timeline in milliseconds. Opening looks at the first
 * bytes to choose between rendering MIDI and decoding other audio, then adds the resulting track
 * to the output as a silent stream. Play, Seek and StopAt steer that track, and `running` decides
 * which of their steps apply. Both open calls close the previous sound first, and a failed open
 * leaves nothing attached to the output.
 */
#include "media/sound.h"

#include <cstring>

#include "media/decoded_audio.h"
#include "media/media_bytes.h"
#include "media/midi_audio.h"
#include "media/sound_font.h"

namespace velmora::media {

namespace {

// MIDI files are read whole before rendering; larger ones are not music.
constexpr std::int64_t kMaxMidiFileSize = 16 * 1024 * 1024;

}  // namespace

CSound::CSound(const MediaServices& services)
    : output_(&services.audio), devices_(services.devices) {}
CSound::~CSound() {
    CloseSound();
}

std::int32_t CSound::OpenFile(const std::filesystem::path& path) {
    CloseSound();
    return result = Open(MediaBytes::FromFile(path));
}

std::int32_t CSound::OpenBytes(const std::uint8_t* bytes, std::size_t size) {
    CloseSound();
    return result = Open(MediaBytes::FromMemory(bytes, size));
}

// The kind is told by content, not by file name. `head` starts zeroed, so a file shorter than five
// bytes still compares against defined values, and a null `bytes` from a file that could not be
// read ends here as kCannotPlay.
std::int32_t CSound::Open(std::shared_ptr<MediaBytes> bytes) {
    std::uint8_t head[5] = {};
    if (!bytes || bytes->ReadAt(0, head, sizeof head) < 0)
        return sound_result::kCannotPlay;
    const bool midi = bytes->Size() >= 4 && std::memcmp(head, "MThd", 4) == 0;
    if (midi && devices_.midiOutCount == 0)
        return sound_result::kNoMidiOutput;
    const std::int32_t code = OpenStream(std::move(bytes), midi);
    // Closing here clears whatever OpenStream had set before it failed. Codes other than kNoStream
    // are reported as kCannotPlay.
    if (code != 0 || length == 0) {
        CloseSound();
        return code == sound_result::kNoStream ? code : sound_result::kCannotPlay;
    }
    return sound_result::kOpened;
}

std::int32_t CSound::OpenStream(std::shared_ptr<MediaBytes> bytes, bool midi) {
    if (devices_.mixerCount == 0)
        return sound_result::kCannotPlay;
    const int rate = output_->SampleRate();
    std::int64_t lengthMs = 0;
    if (midi) {
        const auto soundFont = FindSoundFont();
        // The size is checked before the buffer is allocated, so at most 16 * 1024 * 1024 =
        // 16,777,216 bytes are read into memory.
        if (!soundFont || bytes->Size() > kMaxMidiFileSize)
            return sound_result::kCannotPlay;
        std::vector<std::uint8_t> file(static_cast<std::size_t>(bytes->Size()));
        // A short read counts as a failure, so a partly filled buffer never reaches the renderer.
        if (bytes->ReadAt(0, file.data(), file.size()) != bytes->Size())
            return sound_result::kCannotPlay;
        auto track = MidiAudio::Open(file, *soundFont, rate, budget_);
        if (!track)
            return sound_result::kCannotPlay;
        lengthMs = (*track)->SongLengthMs();
        stream = *track;
    } else {
        auto track = DecodedAudio::Open(std::move(bytes), rate, -1, budget_);
        if (!track)
            return sound_result::kCannotPlay;
        lengthMs = (*track)->DurationMs();
        stream = *track;
    }
    // A stream that tells no length (a song with no time between its first and last event, too)
    // counts as one second long.
    if (lengthMs <= 0)
        lengthMs = 1000;
    audio = output_->AddStream(stream);
    audio->SetVolume(platform::kSilentVolume);  // silent until played
    // The cap keeps the value within 32 bits, about 24.8 days. The one-second minimum above means
    // a successful open never yields 0, which Open would treat as a failure.
    length = static_cast<std::int32_t>(std::min<std::int64_t>(lengthMs, INT32_MAX));
    position = 0;
    return 0;
}

std::int32_t CSound::Play(std::int32_t p, std::int32_t newVolume, std::int32_t newBalance) {
    if (!stream)
        return 0;
    // Volume and balance are taken only on the start; while the sound runs, they change through
    // SetVolumeBalance. Seeking before Start makes playback begin at `p`.
    if (!running) {
        running = true;
        if (audio) {
            volume = newVolume;
            balance = newBalance;
            audio->SetBalance(balance);
            audio->SetVolume(volume);
        }
        stream->Seek(p);
        stream->Start();
    } else if ((flags & 1) != 0) {
        // The timeline calls Play every frame while looping; restart once the end is reached.
        if (CurrentTime() >= length)
            stream->Seek(p);
    }
    // Both fields hold the position last asked for, even when a running sound was not moved;
    // CurrentTime gives the real one.
    lastStart = position = p;
    return 0;
}

// Leaves `running` alone, so a playing sound carries on from `p`. With nothing open, only the
// field changes.
std::int32_t CSound::Seek(std::int32_t p) {
    position = p;
    if (stream)
        stream->Seek(p);
    return position;
}

void CSound::StopAt(std::int32_t p) {
    // A sound that is not running keeps its position; use Seek to move it.
    if (!running)
        return;
    running = false;
    if (stream) {
        stream->Stop();
        stream->Seek(p);
    }
    position = p;
}

void CSound::SetVolumeBalance(std::int32_t newVolume, std::int32_t newBalance) {
    if (!running || !audio)
        return;
    // Play stores what it sends to the stream, so these fields mirror the stream's settings while
    // running and unchanged values can be skipped.
    if (newBalance != balance) {
        balance = newBalance;
        audio->SetBalance(balance);
    }
    if (newVolume != volume) {
        volume = newVolume;
        audio->SetVolume(volume);
    }
}

void CSound::SetLoop(bool on) {
    flags = on ? (flags | 1) : (flags & ~1);
}

std::int32_t CSound::CurrentTime() const {
    if (!stream)
        return 0;
    // A sound that ran out counts as being at its end even if its last block was short.
    if (stream->Ended())
        return length;
    return static_cast<std::int32_t>(std::min<std::int64_t>(stream->PositionMs(), INT32_MAX));
}

void CSound::CloseSound() {
    // The track is stopped and taken off the output before the references are dropped. `result`,
    // `volume`, `balance` and `lastStart` keep their values.
    if (running && stream)
        stream->Stop();
    if (audio)
        output_->RemoveStream(audio);
    audio.reset();
    stream.reset();
    tempPath.clear();
    flags = 0;
    running = false;
    length = 0;
    position = 0;
}

}  // namespace velmora::media
