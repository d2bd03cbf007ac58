/*
 * Checks which audio output is opened for combinations of $VELMORA_AUDIO and $CI, and which values
 * of $CI count as continuous integration. Each case sets the variables through a scoped guard,
 * calls the function under test and restores the environment before the next case. The cases
 * change the environment of the test process itself, so no other thread may read it meanwhile.
 */
#include "saver/environment_audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::app::screensaver {
namespace {

// Sets a variable (or removes it, for none) for the life of the object, then puts back what was.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* before = getenv(name))
            saved_ = before;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { saved_ ? setenv(name_, saved_->c_str(), 1) : unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    // No value means the variable was unset, which differs from set but empty: the destructor
    // removes it in the first case and sets it to "" in the second.
    std::optional<std::string> saved_;
};

TEST(EnvironmentAudio, TheUsersChoiceComesFirstAndMachinesOfContinuousIntegrationStaySilent) {
    const std::string wav = (std::filesystem::temp_directory_path() /
                             ("velmora-environment-audio-" + std::to_string(getpid()) + ".wav"))
                                .string();
    const std::string wavChoice = "wav:" + wav;
    struct Case {
        const char* audio;  // $VELMORA_AUDIO, none: unset
        const char* ci;     // $CI, none: unset
        std::string describe;
        // Whether the output must explain itself: expected where the silence was not asked for
        // (unset, empty or "bogus"), not where "null" or a file was chosen.
        bool notice;
    };
    const Case cases[] = {
        {nullptr, "true", "null", true},
        {"", "true", "null", true},
        {"null", "true", "null", false},
        {"null", nullptr, "null", false},
        {wavChoice.c_str(), "true", wavChoice, false},
        {"bogus", "true", "null", true},
    };
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.audio ? c.audio : "(unset)") + " / CI=" + (c.ci ? c.ci : "(unset)");
        const ScopedVariable audio("VELMORA_AUDIO", c.audio);
        const ScopedVariable ci("CI", c.ci);
        // Destroyed first at the end of the round, while both variables still hold the values of
        // the case.
        const auto output = OpenEnvironmentAudioOutput();
        EXPECT_EQ(output->Describe(), c.describe) << label;
        EXPECT_TRUE(output->Silent()) << label;
        EXPECT_EQ(!output->Notice().empty(), c.notice) << label;
    }
    // By now every output is closed. A path without a file makes remove return false, not throw.
    std::filesystem::remove(wav);
}

TEST(EnvironmentAudio, OnlyCiTrueMeansContinuousIntegration) {
    const struct {
        const char* ci;
        bool expected;
    } cases[] = {{"true", true}, {"1", false}, {"false", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) {
        const ScopedVariable ci("CI", c.ci);
        EXPECT_EQ(OnContinuousIntegration(), c.expected) << (c.ci ? c.ci : "(unset)");
    }
}

}  // namespace
}  // namespace velmora::app::screensaver
