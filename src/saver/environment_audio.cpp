/*
 * Picks an audio output from two environment variables, an explicit choice winning over the
 * silence used in continuous integration, and prints the output's notice if there is one.
 */
#include "saver/environment_audio.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velmora::app::screensaver {

bool OnContinuousIntegration() {
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts, so CI=1 does not silence the sound.
    return ci != nullptr && std::string_view(ci) == "true";
}

std::unique_ptr<platform::AudioOutput> OpenEnvironmentAudioOutput() {
    const char* choice = std::getenv("VELMORA_AUDIO");
    std::unique_ptr<platform::AudioOutput> output;
    if (choice != nullptr && *choice != '\0') {
        output = platform::OpenAudioOutput(choice);
    } else if (OnContinuousIntegration()) {
        output = platform::OpenSilentAudioOutput(
            "no sound device in continuous integration; playing silently");
    } else {
        // An empty VELMORA_AUDIO counts as unset.
        output = platform::OpenAudioOutput("");
    }
    if (!output->Notice().empty())
        std::fprintf(stderr, "Velmora: %s\n", output->Notice().c_str());
    return output;
}

}  // namespace velmora::app::screensaver
