#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/memory_budget.h"
#include "media/media_services.h"
#include "platform/audio_output.h"
#include "render/rect.h"
#include "render/surface.h"

namespace velmora::media {

class DecodedAudio;
class MediaBytes;
class VideoDecoder;

// Result codes of CMovie::OpenFile / OpenBytes.
namespace movie_result {
inline constexpr std::int32_t kOpened = 0;
inline constexpr std::int32_t kNoTempName = 15;
inline constexpr std::int32_t kCannotOpen = 20;  // not a movie FFmpeg can decode, no frame, or
                                                 // its pictures pass the memory budget
inline constexpr std::int32_t kNoGraph = 21;
inline constexpr std::int32_t kCopyFailed = 50;
inline constexpr std::int32_t kNoDisplay = 55;
}  // namespace movie_result

// One movie for a scene object, a background or a movie opened on its own. The timeline says
// which position (ms) to show; while running, picture and sound follow the movie's audio clock
// (the wall clock when it has no sound). Files are read in place and movies of a Work from
// memory, so `tempPath` stays empty.
class CMovie {
  public:
    struct FrameInfo {
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    // Plays its sound through the services' output and goes by their device facts as they are
    // now.
    explicit CMovie(const MediaServices& services);
    ~CMovie();
    CMovie(const CMovie&) = delete;
    CMovie& operator=(const CMovie&) = delete;

    // The budget the movie's pictures count against (none: unbounded); set before opening.
    void SetMemoryBudget(base::MemoryBudget* budget) { budget_ = budget; }

    std::int32_t OpenFile(const std::filesystem::path& path);
    std::int32_t OpenBytes(const std::uint8_t* bytes, std::size_t size);
    std::int32_t DrawFrame(render::CSurface& target, const render::Rect& destination,
                           const render::Rect& source, bool transparent, std::int32_t position,
                           float opacity, std::int32_t effectType, std::int32_t effectProgress);
    std::int32_t Play(std::int32_t position, std::int32_t volume, std::int32_t balance);
    std::int32_t StopAt(std::int32_t position);
    void Seek(std::int32_t position);
    void SetVolumeBalance(std::int32_t volume, std::int32_t balance);
    void SetLoop(bool on);
    std::int32_t Width() const { return frameSurface.Width(); }
    std::int32_t Height() const { return frameSurface.Height(); }
    std::int32_t Length() const { return length; }
    void CloseMovie();

    bool IsOpen() const { return stream != nullptr; }
    bool IsRunning() const { return running_; }
    // The stream's current time in ms: the audio clock while running.
    std::int32_t CurrentTime();
    // Video frames decoded since opening (each DrawFrame that fetches a frame adds at least one).
    std::int64_t DecodedFrames() const;

    std::int32_t result = 0;
    std::string tempPath;
    FrameInfo frameInfo;
    std::unique_ptr<VideoDecoder> stream;
    render::CSurface frameSurface;
    std::shared_ptr<DecodedAudio> soundTrack;
    std::shared_ptr<platform::AudioStream> audio;
    std::int32_t volume = 0;
    std::int32_t balance = 0;
    std::int32_t length = 0;
    std::int32_t lastShown = -1;
    std::int32_t extensionIndex = 0;
    std::int32_t flags = 0;

  private:
    std::int32_t OpenStream(std::shared_ptr<MediaBytes> bytes);
    void ShowFrame(std::int32_t position);
    void SeekStream(std::int32_t position);
    void ApplyVolumeBalance();

    platform::AudioOutput* output_;
    MediaDevices devices_;
    base::MemoryBudget* budget_ = nullptr;
    base::BudgetReservation reservation_;
    bool running_ = false;
    // The wall clock of a movie without sound, or after its sound has ended.
    std::int64_t clockBaseMs_ = 0;
    std::chrono::steady_clock::time_point clockBaseTime_{};
    bool onWallClock_ = false;
};

// 1-based position of `path`'s extension in the movie extension list (".avi", ".asf", ".mpg",
// ".mpeg", ".mov", ".qt", compared in lower case), 0 when absent.
std::int32_t MovieExtensionIndex(const std::filesystem::path& path);

}  // namespace velmora::media
