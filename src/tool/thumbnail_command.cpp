/*
 * Turns a Work, a movie or a picture into one small PNG. The run checks its arguments, opens the
 * file on a headless player, picks a frame by the kind of media, steps the player there and
 * averages the surface down to the requested size. The player works in a folder made for this run,
 * which has to outlive it. A step that fails ends the run with its exit status, so the PNG is
 * written last, once there is a picture.
 */
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/termination_cleanup.h"
#include "tool/render_png.h"
#include "tool/render_session.h"
#include "tool/subcommands.h"

namespace velmora::tool {
namespace {

constexpr char kHelp[] =
    "usage: velmora-tool thumbnail FILE OUT.png [--size N]\n"
    "\n"
    "Writes a representative frame of FILE (the middle of a Work's or movie's timeline, at most\n"
    "frame 300 of a Work, earlier on Works of more than 500 objects; a picture itself), scaled\n"
    "down to fit N x N pixels (default 256).\n"
    "Exit status: 0 done, 1 the file did not load or has no picture, 2 bad arguments; a fatal\n"
    "condition exits with its own code after its message.\n";

constexpr int32_t kLatestWorkFrame = 300;
// The frames before the chosen one are evaluated from the first (only the chosen one is painted),
// so the work grows with the frames times the tracks: a Work of very many objects is shown at an
// earlier frame, which keeps huge Works quick too.
constexpr int64_t kTrackFrameBudget = 150000;

// File managers keep only the picture a thumbnailer writes: the Work's cache, staging file and
// temporary copies go to a private folder of this run (under $TMPDIR), removed at its end.
class RunWorkFolder {
  public:
    RunWorkFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // Only an absolute TMPDIR is taken; when it is unset, empty or relative the folder goes
        // under /tmp.
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/velmora-thumb-XXXXXX";
        // mkdtemp fills in the X's inside the string itself, so pattern holds the real name
        // afterwards. When it fails, path_ stays empty, the environment is left alone and the
        // destructor has nothing to remove.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            removeOnSignal_ = base::TerminationCleanup::RemoveOnSignal(path_, true);
            setenv("VELMORA_WORK_DIR", pattern.c_str(), 1);
        }
    }
    ~RunWorkFolder() {
        // The error code overload reports a file system error instead of throwing it out of the
        // destructor.
        std::error_code ec;
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ec);
        }
    }
    RunWorkFolder(const RunWorkFolder&) = delete;
    RunWorkFolder& operator=(const RunWorkFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
    base::TerminationCleanup::Registration removeOnSignal_;
};

// The picture scaled down by averaging the source pixels each target pixel covers.
std::unique_ptr<render::CSurface> ScaledToFit(const render::CSurface& source, int32_t size) {
    int32_t w = source.Width(), h = source.Height();
    // The cap of 1.0 keeps a small picture at its own size. A 1000 x 500 source with size 250
    // gives 0.25 and a 250 x 125 target; a 1000 x 2 source would truncate to height 0, so each
    // side is held at 1 or more.
    double scale = std::min(1.0, static_cast<double>(size) / std::max(w, h));
    int32_t tw = std::max(1, static_cast<int32_t>(w * scale));
    int32_t th = std::max(1, static_cast<int32_t>(h * scale));
    auto out = std::make_unique<render::CSurface>();
    out->CreateBlank(tw, th, 32);
    for (int32_t y = 0; y < th; ++y) {
        // Neighbouring spans share a bound, so no source row is skipped or counted twice: 10 rows
        // onto 4 give 0-2, 2-5, 5-7 and 7-10, the end excluded. The product is taken in 64 bits
        // because it can exceed 32.
        int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * h / th);
        int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(static_cast<int64_t>(y + 1) * h / th));
        for (int32_t x = 0; x < tw; ++x) {
            int32_t x0 = static_cast<int32_t>(static_cast<int64_t>(x) * w / tw);
            int32_t x1 =
                std::max(x0 + 1, static_cast<int32_t>(static_cast<int64_t>(x + 1) * w / tw));
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int32_t sy = y0; sy < y1; ++sy) {
                const uint32_t* row = source.Row(sy);
                for (int32_t sx = x0; sx < x1; ++sx) {
                    r += (row[sx] >> 16) & 0xFF;
                    g += (row[sx] >> 8) & 0xFF;
                    b += row[sx] & 0xFF;
                    ++n;
                }
            }
            // A span covers at least one pixel, so n is not 0 here. The averages round down and
            // the top byte stays 0.
            out->SetPixel(x, y, static_cast<uint32_t>(((r / n) << 16) | ((g / n) << 8) | (b / n)));
        }
    }
    return out;
}

}  // namespace

int RunThumbnail(const std::vector<std::string>& args) {
    auto parsed = ParseCommandArgs("thumbnail", kHelp, args, {"--size"}, {});
    if (!parsed) {
        return parsed.error();
    }
    const ParsedArgs& a = *parsed;
    if (a.positional.size() != 2) {
        return UsageError("thumbnail", "expected FILE OUT.png (see --help)");
    }
    int32_t size = 256;
    if (a.values.count("--size")) {
        const std::string& text = a.values.at("--size");
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        // An empty text would leave size at 256, but it sets ec and is refused; "64px" is refused
        // because end stops at the "p".
        if (ec != std::errc() || end != text.data() + text.size() || size < 1 || size > 4096) {
            return UsageError("thumbnail", "--size takes a number 1 ... 4096");
        }
    }
    if (auto refused = RefuseOutputOverInput("thumbnail", a.positional[1], {a.positional[0]})) {
        return *refused;
    }
    // Declared before the player, so it is destroyed after it: the folder goes only when the
    // player is done with it.
    const RunWorkFolder workFolder;
    player::HeadlessPlayer::Options options;
    options.package = ToolPackageSettings(a.positional[0]);
    options.package.workFolder = workFolder.Path();
    player::HeadlessPlayer player(options, SilentMedia());
    if (auto status = OpenForCommand("thumbnail", player, a.positional[0])) {
        return *status;
    }
    player::PlaybackEngine& engine = player.Engine();
    if (engine.MediaKind() == loader::MediaKind::Sound) {
        return Failure("thumbnail", "a sound has no picture");
    }
    // A picture keeps the frame the player stands on after opening; the other kinds choose one
    // below.
    int32_t frame = engine.state.currentFrame;
    if (engine.MediaKind() != loader::MediaKind::Picture) {
        // Frames 0 to 99 give 49. The max holds the first frame should lastFrame lie before it.
        frame = std::max(
            engine.state.firstFrame,
            engine.state.firstFrame + (engine.state.lastFrame - engine.state.firstFrame) / 2);
        if (engine.MediaKind() == loader::MediaKind::Work) {
            // The count is at least 1, so a Work without tracks does not divide by zero. With 1000
            // tracks 150 frames are affordable and the choice stops at firstFrame + 149.
            const int64_t tracks = std::max<int64_t>(1, engine.Scene().tracks.size());
            const int64_t affordable = std::max<int64_t>(1, kTrackFrameBudget / tracks);
            frame = static_cast<int32_t>(std::min<int64_t>(
                {frame, kLatestWorkFrame, engine.state.firstFrame + affordable - 1}));
        }
    }
    int result = 0;
    const render::CSurface* picture = player.StepTo(frame, result);
    // A missing or empty surface must stop here, because ScaledToFit divides by the longer side.
    if (picture == nullptr || picture->IsEmpty()) {
        return Failure("thumbnail", "nothing to show (code " + std::to_string(result) + ")");
    }
    if (std::string failed = WritePng(*ScaledToFit(*picture, size), a.positional[1]);
        !failed.empty()) {
        return Failure("thumbnail", failed);
    }
    return kExitSound;
}

}  // namespace velmora::tool
