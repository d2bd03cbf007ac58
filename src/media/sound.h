#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/memory_budget.h"
#include "media/media_services.h"
#include "platform/audio_output.h"

namespace velmora::media {

class AudioTrack;

// Result codes of CSound::OpenFile / OpenBytes.
namespace sound_result {
inline constexpr std::int32_t kOpened = 0;
inline constexpr std::int32_t kCannotPlay = 1;  // unreadable, no mixer, not decodable, length 0
inline constexpr std::int32_t kPlayFailed = 3;  // Play
inline constexpr std::int32_t kNoMidiOutput = 9;
inline constexpr std::int32_t kNoTempName = 15;
inline constexpr std::int32_t kNoStream = 20;
inline constexpr std::int32_t kNoGraph = 21;
}  // namespace sound_result

// One sound (WAV, MP3, AIFF and whatever FFmpeg reads; MIDI through FluidSynth) driven by the
// timeline in milliseconds. Files are read in place and sounds of a Work from memory, so
// `tempPath` stays empty.
class CSound {
  public:
    // Plays through the services' output and goes by their device facts as they are now.
    explicit CSound(const MediaServices& services);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // The budget the sound's buffers count against (none: unbounded); set before opening.
    void SetMemoryBudget(base::MemoryBudget* budget) { budget_ = budget; }

    std::int32_t OpenFile(const std::filesystem::path& path);
    std::int32_t OpenBytes(const std::uint8_t* bytes, std::size_t size);
    std::int32_t Play(std::int32_t position, std::int32_t volume, std::int32_t balance);
    std::int32_t Seek(std::int32_t position);
    void StopAt(std::int32_t position);
    void SetVolumeBalance(std::int32_t volume, std::int32_t balance);
    void SetLoop(bool on);
    std::int32_t Length() const { return length; }
    void CloseSound();

    bool IsOpen() const { return stream != nullptr; }
    // The stream's current time in ms (the audio clock while running).
    std::int32_t CurrentTime() const;

    std::int32_t length = 0;
    std::int32_t position = 0;
    std::string tempPath;
    std::int32_t flags = 0;
    std::int32_t volume = 0;
    std::int32_t balance = 0;
    std::int32_t result = 0;
    std::shared_ptr<AudioTrack> stream;
    std::shared_ptr<platform::AudioStream> audio;
    bool running = false;
    std::int32_t lastStart = 0;

  private:
    std::int32_t Open(std::shared_ptr<class MediaBytes> bytes);
    std::int32_t OpenStream(std::shared_ptr<class MediaBytes> bytes, bool midi);
    platform::AudioOutput* output_;
    MediaDevices devices_;
    base::MemoryBudget* budget_ = nullptr;
};

}  // namespace velmora::media
