/*
 * Plays a Work without a window and writes chosen frames as PNG files. RunRender settles the
 * arguments first, then sets up a HeadlessPlayer, opens the file and compares the requested frames
 * with the range the Work has. Only then does it step the player from one requested frame to the
 * next, writing each picture before moving on.
 */
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "tool/render_png.h"
#include "tool/render_session.h"
#include "tool/subcommands.h"

namespace velmora::tool {
namespace {

constexpr char kHelp[] =
    "usage: velmora-tool render FILE --frames SPEC --out PATTERN [--modes LIST] [--seed N]\n"
    "                           [--time YYYY-MM-DDTHH:MM:SS] [--view WxH [--zoom Z]]\n"
    "\n"
    "Plays FILE as the player does, one frame after the other from the first, and writes the\n"
    "picture of each requested frame as a PNG file.\n"
    "\n"
    "  --frames SPEC    frames and ranges, such as 1,40,100-120\n"
    "  --out PATTERN    the file of each frame, with one printf-style frame number such as\n"
    "                   out/f%04d.png (%% for a percent sign)\n"
    "  --modes LIST     the display modes offered, as for info\n"
    "  --seed N         the seed of the random movers (default 1)\n"
    "  --time T         the wall time the clocks show (local time, or with Z or +HH:MM)\n"
    "  --view WxH       present each frame into a view of this size, as a window shows it\n"
    "  --zoom Z         the view's magnification (default 1.0)\n"
    "\n"
    "The same arguments give the same pixels.\n"
    "Exit status: 0 done, 1 the file did not load or a frame could not be written, 2 bad\n"
    "arguments; a fatal condition exits with its own code after its message.\n";

}  // namespace

int RunRender(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs(
        "render", kHelp, args,
        {"--frames", "--out", kModesOption, kSeedOption, kTimeOption, "--view", "--zoom"}, {});
    // The error held here is already an exit status, so it is returned as it is.
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 1 || !a.values.count("--frames") || !a.values.count("--out")) {
        return UsageError("render", "expected FILE --frames SPEC --out PATTERN (see --help)");
    }
    auto frames = player::ParseFrameSpec(a.values.at("--frames"));
    if (!frames) {
        return UsageError("render", frames.error());
    }
    auto pattern = player::FramePathPattern::Parse(a.values.at("--out"));
    if (!pattern) {
        return UsageError("render", pattern.error());
    }
    // With a fixed name each frame would overwrite the one before; for a single frame such a name
    // is fine.
    if (!pattern->HasFrameNumber() && frames->size() > 1) {
        return UsageError("render", "the output pattern needs a frame number for several frames");
    }
    std::optional<player::ModeSize> view;
    double zoom = 1.0;
    if (a.values.count("--view")) {
        auto size = player::ParseViewSize(a.values.at("--view"));
        if (!size) {
            return UsageError("render", size.error());
        }
        view = *size;
    }
    if (a.values.count("--zoom")) {
        const std::string& text = a.values.at("--zoom");
        char* end = nullptr;
        zoom = std::strtod(text.c_str(), &end);
        // The empty text needs its own test, because strtod then leaves end on the terminating
        // zero just as after a full number. Trailing characters, as in "2x", leave end short of
        // it. Writing !(zoom >= 0.0) instead of zoom < 0.0 also turns away NaN, for which both
        // comparisons are false. Zero and 64 are accepted.
        if (!view || text.empty() || *end != '\0' || !(zoom >= 0.0) || zoom > 64.0) {
            return UsageError("render", "--zoom takes a number 0 ... 64 and needs --view");
        }
    }
    auto options = SessionOptions(a);
    if (!options) {
        return UsageError("render", options.error());
    }

    player::HeadlessPlayer player(*options, SilentMedia());
    // zoom is still 1.0 here when only --view was given.
    if (view && !player.SetView(view->width, view->height, zoom).Ready()) {
        return Failure("render", "cannot make a view of that size");
    }
    if (auto status = OpenForCommand("render", player, a.positional[0])) {
        return *status;
    }
    const player::PlaybackState& state = player.Engine().state;
    // Read after opening and before any stepping, so this is the frame the Work starts on and the
    // lowest one that can be asked for.
    int32_t first = state.currentFrame;
    // Looking at the two ends is enough only for a list that is not empty and runs in ascending
    // order. The test precedes the loop, so a range that reaches too far writes no picture at all.
    if (frames->front() < first || frames->back() > state.lastFrame) {
        return UsageError("render", "the frames run from " + std::to_string(first) + " to " +
                                        std::to_string(state.lastFrame) + " here");
    }
    for (int32_t frame : *frames) {
        int result = 0;
        // A null picture means the frame was not reached or shown; result then goes into the
        // message as the code.
        const render::CSurface* picture = player.StepTo(frame, result);
        if (picture == nullptr) {
            return Failure("render", "frame " + std::to_string(frame) + " cannot be shown (code " +
                                         std::to_string(result) + ")");
        }
        std::filesystem::path out = pattern->Format(frame);
        // The error is dropped on purpose: without the folder the write below fails and reports
        // it.
        std::error_code ignored;
        if (out.has_parent_path()) {
            std::filesystem::create_directories(out.parent_path(), ignored);
        }
        // Checked for each frame, since the pattern gives a new name each time and any of them
        // could be the input file.
        if (auto refused = RefuseOutputOverInput("render", out, {a.positional[0]})) {
            return *refused;
        }
        // An empty string means success. The first failure ends the run, after the earlier frames
        // have been written.
        if (std::string failed = WritePng(*picture, out); !failed.empty()) {
            return Failure("render", failed);
        }
    }
    return kExitSound;
}

}  // namespace velmora::tool
