/*
 * Opens one movie and keeps its picture and sound in step with a timeline counted in milliseconds.
 * Opening builds a video decoder, a 32-bit surface for its pictures and, when there is a mixer and
 * the track decodes, a sound track that joins the output silent. Play, StopAt and Seek move
 * picture clock and sound together through SeekStream, while DrawFrame fetches a picture only when
 * the asked position differs from lastShown. CloseMovie undoes all of this and runs first in both
 * open calls.
 */
#include "media/movie.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/path.h"
#include "media/decoded_audio.h"
#include "media/media_bytes.h"
#include "media/video_decoder.h"

namespace velmora::media {

std::int32_t MovieExtensionIndex(const std::filesystem::path& path) {
    static constexpr std::array<std::string_view, 6> kExtensions = {".avi",  ".asf", ".mpg",
                                                                    ".mpeg", ".mov", ".qt"};
    // Folding the case first lets "CLIP.MPG" match ".mpg" at index 2, which gives 3.
    const std::string extension = base::FoldAsciiLower(path.extension().string());
    for (std::size_t i = 0; i < kExtensions.size(); ++i) {
        if (extension == kExtensions[i])
            return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

// The output is borrowed, so it must outlive the movie: the destructor still removes the sound
// stream through it.
CMovie::CMovie(const MediaServices& services)
    : output_(&services.audio), devices_(services.devices) {}
CMovie::~CMovie() {
    CloseMovie();
}

std::int32_t CMovie::OpenFile(const std::filesystem::path& path) {
    CloseMovie();
    const std::int32_t index = MovieExtensionIndex(path);
    auto bytes = MediaBytes::FromFile(path);
    result = bytes ? OpenStream(std::move(bytes)) : movie_result::kCannotOpen;
    // Set only after a successful open, because CloseMovie puts it back to 0; `result` is not
    // cleared there, so a failure code stays readable.
    if (result == 0)
        extensionIndex = index;
    return result;
}

std::int32_t CMovie::OpenBytes(const std::uint8_t* bytes, std::size_t size) {
    CloseMovie();
    return result = OpenStream(MediaBytes::FromMemory(bytes, size));
}

std::int32_t CMovie::OpenStream(std::shared_ptr<MediaBytes> bytes) {
    if (devices_.displayCount == 0)
        return movie_result::kNoDisplay;
    // The bytes are not moved here because the sound track is opened from them again below.
    auto opened = VideoDecoder::Open(bytes, budget_);
    if (!opened) {
        CloseMovie();
        return movie_result::kCannotOpen;
    }
    stream = std::move(opened).value();
    // The frame surface; the decoder counts its own pictures.
    reservation_ = base::BudgetReservation(
        budget_, std::uint64_t(stream->Width()) * std::uint64_t(stream->Height()) * 4);
    // The reservation is tested before the surface is created, so one that does not fit is never
    // created. A 640x480 movie claims 640 * 480 * 4 = 1,228,800 bytes, multiplied in 64 bits so
    // that large sizes do not wrap.
    if (!reservation_.Held() ||
        frameSurface.CreateBlank(stream->Width(), stream->Height(), 32) != 0) {
        CloseMovie();
        return movie_result::kCannotOpen;
    }
    if (devices_.mixerCount != 0) {
        // No sound track (or one FFmpeg cannot decode) leaves a silent movie.
        auto track = DecodedAudio::Open(bytes, output_->SampleRate(), stream->OriginUs(), budget_);
        if (track) {
            soundTrack = *track;
            audio = output_->AddStream(soundTrack);
            audio->SetVolume(platform::kSilentVolume);  // silent until played
        }
    }
    frameInfo = {stream->Width(), stream->Height()};
    // A movie that tells no length opens as 0 ms long: every position draws its first frame.
    length = static_cast<std::int32_t>(std::clamp<std::int64_t>(stream->LengthMs(), 0, INT32_MAX));
    // With a length of 0, DrawFrame turns every position into -1, which equals this value, so the
    // first frame fetched here is drawn as it is.
    lastShown = -1;
    stream->ShowFrameAt(0, frameSurface);
    return movie_result::kOpened;
}

std::int32_t CMovie::CurrentTime() {
    if (!running_)
        return lastShown < 0 ? 0 : lastShown;
    std::int64_t now = 0;
    // The sound's own position is the time for as long as it plays, so the picture follows what is
    // heard. The switch to the wall clock lasts until the next SeekStream or CloseMovie.
    if (soundTrack && !onWallClock_) {
        if (!soundTrack->Ended())
            return static_cast<std::int32_t>(soundTrack->PositionMs());
        // The sound ran out before the picture: the wall clock carries on from there.
        onWallClock_ = true;
        // The base is where the sound stopped: if it ended at 5000 ms, a call 200 ms later gives
        // 5200.
        clockBaseMs_ = soundTrack->PositionMs();
        clockBaseTime_ = std::chrono::steady_clock::now();
    }
    now = clockBaseMs_ + std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - clockBaseTime_)
                             .count();
    return static_cast<std::int32_t>(std::min<std::int64_t>(now, INT32_MAX));
}

std::int64_t CMovie::DecodedFrames() const {
    return stream ? stream->DecodedFrames() : 0;
}

void CMovie::ShowFrame(std::int32_t position) {
    // The last position that can be shown is length - 1, so 3000 in a 3000 ms movie becomes 2999.
    // The inner max keeps the upper bound from being -1 at length 0, which std::clamp does not
    // allow.
    if (stream)
        stream->ShowFrameAt(std::clamp(position, 0, std::max(length - 1, 0)), frameSurface);
}

void CMovie::SeekStream(std::int32_t position) {
    if (soundTrack)
        soundTrack->Seek(position);
    // The base matters at once for a movie without sound; with sound, CurrentTime sets it anew
    // when the track ends.
    clockBaseMs_ = position;
    clockBaseTime_ = std::chrono::steady_clock::now();
    onWallClock_ = soundTrack == nullptr;
}

std::int32_t CMovie::DrawFrame(render::CSurface& target, const render::Rect& destination,
                               const render::Rect& source, bool transparent, std::int32_t position,
                               float opacity, std::int32_t effectType,
                               std::int32_t effectProgress) {
    if (!stream)
        return 0;
    if (position >= length || position < 0)
        position = length - 1;
    // The timeline position decides whether a new picture is needed, but while running the clock
    // decides which one. Asking twice for the same position reuses the surface without decoding.
    if (position != lastShown)
        ShowFrame(running_ ? CurrentTime() : position);
    frameSurface.DrawSurface(target, destination, source, transparent, 0, 0, opacity, effectType,
                             effectProgress);
    lastShown = position;
    return 0;
}

void CMovie::ApplyVolumeBalance() {
    if (!audio)
        return;
    // The balance goes first so that it is already in place when the volume rises from silent.
    audio->SetBalance(balance);
    audio->SetVolume(volume);
}

std::int32_t CMovie::Play(std::int32_t position, std::int32_t newVolume, std::int32_t newBalance) {
    volume = newVolume;
    balance = newBalance;
    if (!stream)
        return 0;
    // Only a stopped movie is sought and started; doing so on every call would hold a running one
    // at its start. When looping at length 3000, a clock of 2990 plays on and one of 3010 goes
    // back to `position`.
    if (!running_) {
        ApplyVolumeBalance();
        SeekStream(position);
        if (soundTrack)
            soundTrack->Start();
        running_ = true;
    } else if ((flags & 1) != 0 && CurrentTime() >= length) {
        // The timeline calls Play every frame while looping; restart once the end is reached.
        SeekStream(position);
    }
    return 0;
}

std::int32_t CMovie::StopAt(std::int32_t position) {
    if (!stream || !running_)
        return 0;
    if (audio)
        audio->SetVolume(platform::kSilentVolume);
    if (soundTrack)
        soundTrack->Stop();
    // Once this is cleared, CurrentTime reports lastShown, so the picture fetched below and
    // lastShown have to be set for the same position.
    running_ = false;
    SeekStream(position);
    ShowFrame(position);
    lastShown = position;
    return 0;
}

void CMovie::Seek(std::int32_t position) {
    position = std::clamp(position, 0, length);
    lastShown = position;
    if (!stream)
        return;
    SeekStream(position);
    // The frame in the surface must be the one of lastShown, or a draw at this position would
    // show a stale picture.
    if (!running_)
        ShowFrame(position);
}

void CMovie::SetVolumeBalance(std::int32_t newVolume, std::int32_t newBalance) {
    volume = newVolume;
    balance = newBalance;
    // A stopped movie only stores the values, which keeps its stream silent.
    if (running_)
        ApplyVolumeBalance();
}

void CMovie::SetLoop(bool on) {
    flags = on ? (flags | 1) : (flags & ~1);
}

void CMovie::CloseMovie() {
    // The output lets go of the stream before the track and decoder are released. Each step copes
    // with members that were never set, so a half-finished open can be cleaned up here too.
    if (audio)
        output_->RemoveStream(audio);
    audio.reset();
    soundTrack.reset();
    stream.reset();
    frameSurface.ReleaseSurface();
    reservation_.Reset();
    tempPath.clear();
    frameInfo = {};
    volume = 0;
    balance = 0;
    length = 0;
    lastShown = -1;
    extensionIndex = 0;
    flags = 0;
    running_ = false;
    onWallClock_ = false;
}

}  // namespace velmora::media
