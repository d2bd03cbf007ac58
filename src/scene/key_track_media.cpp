#include <cmath>

#include "scene/key_track.h"
#include "scene/truncate.h"

namespace velmora::scene {

// The media state is rebuilt on every call by replaying the key lines up to the current one;
// the state after the lines replayed for an earlier frame is taken up where it stopped.
void CKeyTrack::EvaluateMedia(int32_t a) {
    const double msPerFrame = context_->msPerFrame;
    const int32_t length = movie ? movie->Length() : sound ? sound->Length() : 0;
    const int32_t current = keys.keyCount > 0 ? keys.FindKeyIndex(a) : -1;
    mediaPosition = -1;
    int32_t from = 0;
    if (replay_.upTo >= 0 && replay_.upTo <= current && replay_.msPerFrame == msPerFrame) {
        shownOrStartFrame = replay_.shownOrStartFrame;
        commandPosition = replay_.commandPosition;
        mediaCommand = replay_.mediaCommand;
        loopCommand = replay_.loopCommand;
        mediaFlags = replay_.mediaFlags;
        pauseFrame = replay_.pauseFrame;
        from = replay_.upTo + 1;
    } else {
        shownOrStartFrame = -1;
        commandPosition = -1;
        mediaCommand = kNoCommand;
        loopCommand = 0;
        mediaFlags = 0;
        pauseFrame = 0;
    }

    auto stop = [&] {
        mediaFlags &= ~(kPlaying | kPaused);
        shownOrStartFrame = -1;
        pauseFrame = 0;
    };
    for (int32_t k = from; k <= current; ++k) {
        const int32_t fk = keys.Frame(k);
        if (keys.Has(k, KeyCommand::Loop)) {
            loopCommand = 1;
            mediaFlags |= kLooping;
        } else if (keys.Has(k, KeyCommand::LoopStop)) {
            loopCommand = 2;
            mediaFlags &= ~kLooping;
        }
        const bool playing = (mediaFlags & kPlaying) != 0;
        const bool paused = (mediaFlags & kPaused) != 0;
        const bool loopingAndPlaying = (mediaFlags & kLooping) && playing;
        if (keys.Has(k, KeyCommand::Play, loopingAndPlaying)) {
            // A pause remembers how far the media had played; resuming moves the start.
            const int32_t played = pauseFrame != 0 ? pauseFrame - shownOrStartFrame : 0;
            if (!playing || paused)
                shownOrStartFrame = fk - played;
            mediaFlags = (mediaFlags | kPlaying) & ~kPaused;
            pauseFrame = 0;
            mediaCommand = kPlay;
        } else if (keys.Has(k, KeyCommand::Stop)) {
            mediaCommand = kStop;
            stop();
            commandPosition = Trunc32((static_cast<double>(fk) + 1) * msPerFrame);
        }
        if (shownOrStartFrame >= 0 && keys.Has(k, KeyCommand::Pouse)) {
            mediaCommand = kPause;
            mediaFlags |= kPaused;
            commandPosition = Trunc32((static_cast<double>(fk) - shownOrStartFrame) * msPerFrame);
            pauseFrame = fk;
        }
    }

    replay_ = MediaReplay{current,      msPerFrame,  shownOrStartFrame, commandPosition,
                          mediaCommand, loopCommand, mediaFlags,        pauseFrame};

    if ((mediaFlags & kPlaying) && !(mediaFlags & kPaused)) {
        const int64_t elapsed = int64_t{a} - shownOrStartFrame;
        const double frames = length / msPerFrame + 0.5;
        if (mediaFlags & kLooping) {
            const int64_t period = Trunc32(frames);
            mediaPosition =
                period == 0 ? 0 : Trunc32(static_cast<double>(elapsed % period) * msPerFrame);
            mediaCommand = kPlay;
        } else if (static_cast<double>(elapsed) < frames) {
            mediaPosition = Trunc32(static_cast<double>(elapsed) * msPerFrame);
        } else {
            mediaCommand = kStop;
            stop();
            mediaPosition = commandPosition = length;
        }
    }

    // Volume and balance ramp with a per-frame step truncated before it is multiplied.
    if (current < 0)
        return;
    const int32_t next = keys.NextKeyIndex(current);
    const int32_t f0 = keys.Frame(current);
    auto ramp = [&](KeyCommand own, KeyCommand targetCommand, int32_t& value) {
        int32_t v = 0;
        if (!keys.ReadInts(current, own, {&v, 1}))
            return;
        value = v;
        int32_t t = 0;
        if (next == KeyTable::kNoKey || !keys.ReadInts(next, targetCommand, {&t, 1}))
            return;
        const int64_t span = int64_t{keys.Frame(next)} - f0;
        if (span <= 0)
            return;  // before the first key, or a script that does not ascend
        const int64_t step = (int64_t{t} - v) / span;
        value = Trunc32(static_cast<double>(v + step * (int64_t{a} - f0)));
    };
    ramp(KeyCommand::Volume, KeyCommand::VolumeTarget, volume);
    ramp(KeyCommand::Balance, KeyCommand::BalanceTarget, balance);
}

void CKeyTrack::ApplyMediaCommands() {
    const bool playingNow = (mediaFlags & kPlaying) && !(mediaFlags & kPaused);
    if (running || playingNow) {
        if (movie)
            movie->SetVolumeBalance(volume, balance);
        if (sound)
            sound->SetVolumeBalance(volume, balance);
    }
    if (loopCommand == 1 || loopCommand == 2) {
        if (movie)
            movie->SetLoop(loopCommand == 1);
        if (sound)
            sound->SetLoop(loopCommand == 1);
    }
    loopCommand = 0;
    if (mediaCommand == kPlay) {
        if (running) {
            if (movie)
                movie->Play(mediaPosition, volume, balance);
            if (sound)
                sound->Play(mediaPosition, volume, balance);
        } else if (sound) {
            sound->Seek(mediaPosition);
        }
    } else if (mediaCommand == kStop || mediaCommand == kPause) {
        if (movie)
            movie->StopAt(commandPosition);
        if (sound)
            sound->StopAt(commandPosition);
    }
    mediaCommand = kNoCommand;
}

int32_t CKeyTrack::MediaFrame() const {
    int32_t position;
    if (movie) {
        position = movie->CurrentTime();
    } else if (sound) {
        position = sound->CurrentTime();
    } else {
        return -1;
    }
    if (context_->msPerFrame <= 0)
        return 0;
    return Trunc32(position / context_->msPerFrame);
}

}  // namespace velmora::scene
