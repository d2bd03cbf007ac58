/*
 * Turns a track's key lines into the state of its movie or sound at one frame, then passes that
 * state to the players. EvaluateMedia asks a player only for its length and leaves position,
 * volume, balance and pending commands in members. ApplyMedia hands those members over and clears
 * the commands, so it has to follow the evaluation of the same frame. MediaFrame goes the other
 * way and turns a player's current time into a frame number.
 */
#include <cmath>

#include "scene/key_track.h"
#include "scene/truncate.h"

namespace velmora::scene {

// The media state is rebuilt on every call by replaying the key lines up to the current one;
// the state after the lines replayed for an earlier frame is taken up where it stopped.
void CKeyTrack::EvaluateMedia(int32_t a) {
    const double msPerFrame = context_->msPerFrame;
    const media::CMovie* movie = Movie();
    const media::CSound* sound = Sound();
    const int32_t length = movie ? movie->Length() : sound ? sound->Length() : 0;
    const int32_t current = keys_.keyCount > 0 ? keys_.FindKeyIndex(a) : -1;
    mediaPosition_ = -1;
    int32_t from = 0;
    // The saved state can be continued only if the current key has not moved back behind it and
    // the frame duration is the same, because commandPosition is kept in milliseconds. Either way
    // the last command, if any, comes back after ApplyMedia has cleared it, so it is issued again
    // with each evaluation.
    if (replay_.upTo >= 0 && replay_.upTo <= current && replay_.msPerFrame == msPerFrame) {
        shownOrStartFrame_ = replay_.shownOrStartFrame;
        commandPosition_ = replay_.commandPosition;
        mediaCommand_ = replay_.mediaCommand;
        loopCommand_ = replay_.loopCommand;
        mediaFlags_ = replay_.mediaFlags;
        pauseFrame_ = replay_.pauseFrame;
        from = replay_.upTo + 1;
    } else {
        shownOrStartFrame_ = -1;
        commandPosition_ = -1;
        mediaCommand_ = kNoCommand;
        loopCommand_ = 0;
        mediaFlags_ = 0;
        pauseFrame_ = 0;
    }

    auto stop = [&] {
        mediaFlags_ &= ~(kPlaying | kPaused);
        shownOrStartFrame_ = -1;
        pauseFrame_ = 0;
    };
    for (int32_t k = from; k <= current; ++k) {
        const int32_t fk = keys_.Frame(k);
        if (keys_.Has(k, KeyCommand::Loop)) {
            loopCommand_ = 1;
            mediaFlags_ |= kLooping;
        } else if (keys_.Has(k, KeyCommand::LoopStop)) {
            loopCommand_ = 2;
            mediaFlags_ &= ~kLooping;
        }
        // Both flags are read before this line's Play changes them, while kLooping already
        // reflects a Loop or LoopStop on the same line.
        const bool playing = (mediaFlags_ & kPlaying) != 0;
        const bool paused = (mediaFlags_ & kPaused) != 0;
        const bool loopingAndPlaying = (mediaFlags_ & kLooping) && playing;
        if (keys_.Has(k, KeyCommand::Play, loopingAndPlaying)) {
            // A pause remembers how far the media had played; resuming moves the start.
            const int32_t played = pauseFrame_ != 0 ? pauseFrame_ - shownOrStartFrame_ : 0;
            // Play on media that is already running keeps the old start. After a pause the start
            // moves by the length of the pause: started at 10, paused at 25 and resumed at 40
            // gives played = 15 and a new start of 25, so frame 40 continues 15 frames in.
            if (!playing || paused)
                shownOrStartFrame_ = fk - played;
            mediaFlags_ = (mediaFlags_ | kPlaying) & ~kPaused;
            pauseFrame_ = 0;
            mediaCommand_ = kPlay;
        } else if (keys_.Has(k, KeyCommand::Stop)) {
            mediaCommand_ = kStop;
            stop();
            // Counted from frame 0 of the timeline, whereas a pause below counts from the media's
            // start. The cast precedes the + 1 so that the largest frame number cannot overflow.
            commandPosition_ = Trunc32((static_cast<double>(fk) + 1) * msPerFrame);
        }
        // Not an else branch: a line with both Play and Pouse starts the media and pauses it at
        // once. After a Stop on the same line the start is -1, so the pause is ignored.
        if (shownOrStartFrame_ >= 0 && keys_.Has(k, KeyCommand::Pouse)) {
            mediaCommand_ = kPause;
            mediaFlags_ |= kPaused;
            commandPosition_ = Trunc32((static_cast<double>(fk) - shownOrStartFrame_) * msPerFrame);
            pauseFrame_ = fk;
        }
    }

    // Saved before the check for the media's end below. That end depends on the frame and not on a
    // key line, so a step back within the same key must find the media still playing.
    replay_ = MediaReplay{current,       msPerFrame,   shownOrStartFrame_, commandPosition_,
                          mediaCommand_, loopCommand_, mediaFlags_,        pauseFrame_};

    if ((mediaFlags_ & kPlaying) && !(mediaFlags_ & kPaused)) {
        const int64_t elapsed = int64_t{a} - shownOrStartFrame_;
        // The half rounds the length to whole frames. With 1000 ms at 40 ms per frame this is
        // 25.5: a loop has a period of 25, so 60 elapsed frames give frame 10 or 400 ms, and
        // without a loop the media plays up to elapsed frame 25 and stops at 26.
        const double frames = length / msPerFrame + 0.5;
        if (mediaFlags_ & kLooping) {
            // Media shorter than half a frame has a period of 0, which must not reach the modulo.
            const int64_t period = Trunc32(frames);
            mediaPosition_ =
                period == 0 ? 0 : Trunc32(static_cast<double>(elapsed % period) * msPerFrame);
            mediaCommand_ = kPlay;
        } else if (static_cast<double>(elapsed) < frames) {
            mediaPosition_ = Trunc32(static_cast<double>(elapsed) * msPerFrame);
        } else {
            mediaCommand_ = kStop;
            stop();
            mediaPosition_ = commandPosition_ = length;
        }
    }

    // Volume and balance ramp with a per-frame step truncated before it is multiplied.
    if (current < 0)
        return;
    const int32_t next = keys_.NextKeyIndex(current);
    const int32_t f0 = keys_.Frame(current);
    // Without a value of its own on the current key the member keeps what it had. Without a target
    // on the next key the value stays constant.
    auto ramp = [&](KeyCommand own, KeyCommand targetCommand, int32_t& value) {
        int32_t v = 0;
        if (!keys_.ReadInts(current, own, {&v, 1}))
            return;
        value = v;
        int32_t t = 0;
        if (next == KeyTable::kNoKey || !keys_.ReadInts(next, targetCommand, {&t, 1}))
            return;
        const int64_t span = int64_t{keys_.Frame(next)} - f0;
        if (span <= 0)
            return;  // before the first key, or a script that does not ascend
        // Integer division: from 0 to 1000 over 300 frames the step is 3, so 100 frames in the
        // value is 300, and a difference smaller than the span gives no ramp at all.
        const int64_t step = (int64_t{t} - v) / span;
        value = Trunc32(static_cast<double>(v + step * (int64_t{a} - f0)));
    };
    ramp(KeyCommand::Volume, KeyCommand::VolumeTarget, volume_);
    ramp(KeyCommand::Balance, KeyCommand::BalanceTarget, balance_);
}

void CKeyTrack::ApplyMedia() {
    media::CMovie* movie = Movie();
    media::CSound* sound = Sound();
    const bool playingNow = (mediaFlags_ & kPlaying) && !(mediaFlags_ & kPaused);
    if (running_ || playingNow) {
        if (movie)
            movie->SetVolumeBalance(volume_, balance_);
        if (sound)
            sound->SetVolumeBalance(volume_, balance_);
    }
    if (loopCommand_ == 1 || loopCommand_ == 2) {
        if (movie)
            movie->SetLoop(loopCommand_ == 1);
        if (sound)
            sound->SetLoop(loopCommand_ == 1);
    }
    loopCommand_ = 0;
    if (mediaCommand_ == kPlay) {
        if (running_) {
            if (movie)
                movie->Play(mediaPosition_, volume_, balance_);
            if (sound)
                sound->Play(mediaPosition_, volume_, balance_);
        } else if (sound) {
            // A track that is not running only moves its sound to the position; a movie gets no
            // call here.
            sound->Seek(mediaPosition_);
        }
    } else if (mediaCommand_ == kStop || mediaCommand_ == kPause) {
        if (movie)
            movie->StopAt(commandPosition_);
        if (sound)
            sound->StopAt(commandPosition_);
    }
    // Cleared so that a second call without a new evaluation starts or stops nothing.
    mediaCommand_ = kNoCommand;
}

int32_t CKeyTrack::MediaFrame() const {
    media::CMovie* movie = Movie();
    media::CSound* sound = Sound();
    int32_t position;
    if (movie) {
        position = movie->CurrentTime();
    } else if (sound) {
        position = sound->CurrentTime();
    } else {
        return -1;
    }
    // Media without a usable frame duration reports frame 0; -1 is kept for a track without media.
    if (context_->msPerFrame <= 0)
        return 0;
    return Trunc32(position / context_->msPerFrame);
}

}  // namespace velmora::scene
