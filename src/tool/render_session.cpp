/*
 * Prepares a headless player for a command and opens a file on it. One function supplies media
 * services built on a null audio output, one turns parsed options into player options, and
 * OpenForCommand does the opening and prints what went wrong. Its result steers the caller: an
 * exit status means the command must stop, while nothing means the player holds an opened file.
 */
#include "tool/render_session.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/audio_output.h"

namespace velmora::tool {
namespace {

// The open refused the file before any load ran: say what the file is instead of a bare code.
std::string WhyNotOpened(const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
    // Only A to Z are folded, so "SAVER.SCR" matches ".scr" whatever the locale, and the bytes of
    // other characters stay as they are.
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (extension == ".scr") {
        return "it is not a screen saver made by the authoring tool (its program carries no "
               "version information naming one), so it holds no Work";
    }
    return "it is neither a Work nor a picture, movie or sound the player opens";
}

}  // namespace

const media::MediaServices& SilentMedia() {
    // Built on the first call and kept until the process exits, so the returned reference stays
    // valid for a player that is built on it.
    static const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    return silent.services;
}

base::Expected<player::HeadlessPlayer::Options> SessionOptions(const ParsedArgs& args) {
    player::HeadlessPlayer::Options options;
    options.package = ToolPackageSettings(args.positional.empty() ? "" : args.positional[0]);
    if (auto it = args.values.find(kModesOption); it != args.values.end()) {
        auto modes = player::ParseModeList(it->second);
        if (!modes) {
            return base::Unexpected{modes.error()};
        }
        options.modes = *modes;
    }
    if (auto it = args.values.find(kSeedOption); it != args.values.end()) {
        const std::string& text = it->second;
        uint32_t seed = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
        // The whole text must be a number in range: "12x" stops before the end, "-1" and an empty
        // text match nothing, and "4294967296" does not fit 32 bits.
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
            return base::Unexpected{"cannot read the seed \"" + text +
                                    "\": expected a number 0 ... 4294967295"};
        }
        options.seed = seed;
    }
    if (auto it = args.values.find(kTimeOption); it != args.values.end()) {
        auto time = player::ParseIsoTime(it->second);
        if (!time) {
            return base::Unexpected{time.error()};
        }
        options.time = *time;
    }
    return options;
}

std::optional<int> OpenForCommand(std::string_view command, player::HeadlessPlayer& player,
                                  const std::string& file) {
    // As the player's open does first: a file that cannot be read is named as such.
    if (auto problem = InputProblem(file)) {
        return Failure(command, "cannot open " + *problem);
    }
    player::OpenOutcome outcome = player.Open(file);
    // The fatal result is tested first because it brings its own exit code; the failures below end
    // with the status 1 of Failure.
    if (outcome.fatal) {
        std::fprintf(stderr, "velmora-tool %.*s: %s\n", static_cast<int>(command.size()),
                     command.data(), outcome.fatal->message.c_str());
        return ExitStatusOf(*outcome.fatal);
    }
    if (!outcome.opened) {
        if (outcome.loadResult == 0) {  // refused before any load ran: no code to tell
            std::string message = "cannot open " + file + ": " + WhyNotOpened(file);
            if (!outcome.message.empty()) {
                message += "\n" + outcome.message;
            }
            return Failure(command, message);
        }
        std::string message =
            "cannot load " + file + " (code " + std::to_string(outcome.loadResult) + ")";
        if (!outcome.message.empty()) {
            message += ": " + outcome.message;
        }
        return Failure(command, message);
    }
    // The file did open, but the player has something to tell about it: the message goes to stderr
    // and the command carries on.
    if (!outcome.message.empty()) {
        std::fprintf(stderr, "velmora-tool %.*s: %s\n", static_cast<int>(command.size()),
                     command.data(), outcome.message.c_str());
    }
    return std::nullopt;
}

}  // namespace velmora::tool
