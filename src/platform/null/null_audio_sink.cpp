/*
 * Starts the pump only in real-time mode; otherwise `pull` is dropped.
 */
#include "platform/null/null_audio_sink.h"

namespace velmora::platform {

bool NullAudioSink::Start(PullFunction pull) {
    if (realTime_)
        pump_.Start(sampleRate_, std::move(pull));
    return true;
}

}  // namespace velmora::platform
