#pragma once

#include <cstdint>

#include "platform/audio_output.h"

namespace velmora::media {

// Decoded sound ready for the mixer, with the transport of a player: positions in milliseconds
// from the start of the sound; the position moves only while started and the sink pulls samples
// (that is the audio clock). At the end it stays at the end, silent.
class AudioTrack : public platform::AudioSource {
  public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    virtual void Seek(std::int64_t ms) = 0;
    virtual std::int64_t PositionMs() const = 0;
    virtual bool Ended() const = 0;
};

}  // namespace velmora::media
