/*
 * Without real time no thread starts and `pull` is not kept.
 */
#include "platform/null/null_audio_sink.h"

namespace velmora::platform {

bool NullAudioSink::Start(PullFunction pull) {
    return !realTime_ || pump_.Start(sampleRate_, std::move(pull));
}

}  // namespace velmora::platform
