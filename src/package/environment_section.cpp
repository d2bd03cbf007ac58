/*
 * Opens the environment table, supplies a default record when there is none, and turns its fields
 * into playback values in `applied`. Apply handles the timing and asks ChooseDisplayMode for a
 * mode; when the stored text names no listed mode, ApplyDisplayMode writes a replacement back
 * through Update. Update calls Apply again when processSection_ is set, so the choosing_ flag
 * keeps the choice from recursing. Open must run first, because it builds modeTexts_, without
 * which no mode is chosen.
 */
#include "package/environment_section.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/c_numbers.h"
#include "package/display_mode_text.h"

namespace velmora::package {
namespace {

using render::DisplayMode;

// The colour-depth preference of a mode choice: 24 over 16 over 32 over any other depth; among
// 16, 24 and 32 the first mode wins, among other depths the last.
bool ReplacesChoice(const std::optional<DisplayMode>& choice, int32_t bits) {
    if (!choice) {
        return true;
    }
    switch (choice->bits) {
        case 24:
            return false;
        case 16:
            return bits == 24;
        case 32:
            return bits == 16 || bits == 24;
        default:
            return true;
    }
}

// Pass 2 (`larger`) and pass 3: the closest mode at least or at most as large as requested.
std::optional<DisplayMode> ClosestMode(std::span<const DisplayMode> modes, int32_t w, int32_t h,
                                       bool larger) {
    std::optional<int64_t> bestW;
    std::optional<int64_t> bestH;
    std::optional<DisplayMode> choice;
    for (const DisplayMode& mode : modes) {
        bool qualifies =
            larger ? (mode.width >= w && mode.height >= h) : (mode.width <= w && mode.height <= h);
        if (!qualifies) {
            continue;
        }
        int64_t dW = larger ? int64_t{mode.width} - w : int64_t{w} - mode.width;
        int64_t dH = larger ? int64_t{mode.height} - h : int64_t{h} - mode.height;
        // A mode is dropped when it is farther off in either dimension, even if closer in the
        // other, so between such modes the earlier one stays. For a request of 700x500, 800x600
        // sets distances 100 and 100, 1024x768 is dropped, and 720x576 takes over with 20 and 76.
        if ((bestW && *bestW < dW) || (bestH && *bestH < dH)) {
            continue;
        }
        // A closer distance clears the choice, so the depth preference only weighs modes of the
        // same size.
        if (!bestW || dW != *bestW) {
            bestW = dW;
            choice.reset();
        }
        if (!bestH || dH != *bestH) {
            bestH = dH;
            choice.reset();
        }
        if (ReplacesChoice(choice, mode.bits)) {
            choice = mode;
        }
    }
    return choice;
}

DisplayModeNumbers Request(std::string_view text) {
    DisplayModeNumbers n = ReadDisplayModeText(text);
    // Puts the longer side first: a request for 480x640 becomes 640x480.
    if (n.width < n.height) {
        std::swap(n.width, n.height);
    }
    return n;
}

}  // namespace

EnvironmentSection::EnvironmentSection(const render::DisplayModeList& modes, bool processSection)
    : modes_(modes), processSection_(processSection) {}

std::optional<base::Fatal> EnvironmentSection::Open(const std::filesystem::path& file) {
    modeTexts_.clear();
    for (const DisplayMode& mode : modes_.Modes()) {
        modeTexts_.push_back(DisplayModeText(mode.width, mode.height, mode.bits));
    }
    if (modeTexts_.empty()) {
        return base::Fatal{kNoDisplayModeExitCode, std::string(kNoDisplayModeMessage)};
    }
    int result = OpenTable(file, kEnvironmentTableName,
                           {&id, &frameCount, &displayMode, &speedText, &oneFramePerTickFlag,
                            &author, &applicationInfo, &unused});
    // A table without records has no locatable record either: it gets the default one too.
    if (result != kTableFound || RecordCount() == 0) {
        AddNew();
        id = 0;
        frameCount = kDefaultFrameCount;
        displayMode = modeTexts_.front();
        speedText = "20";
        oneFramePerTickFlag = 0;
        author = std::string(kDefaultAuthor);
        applicationInfo = std::string(kDefaultApplicationInfo);
        unused.clear();
        Update();
    }
    MoveFirst();
    if (processSection_) {
        Apply();
    }
    return std::nullopt;
}

int EnvironmentSection::Update() {
    int result = TableFileRecordset::Update();
    // The table's result is returned whatever Apply does, and Apply may come back here to store a
    // replaced mode text.
    if (processSection_) {
        Apply();
    }
    return result;
}

void EnvironmentSection::Apply() {
    double speed = base::AtoF(speedText);
    // A speed that is not a positive number would make time stand still or run backwards (and
    // give a timer period of zero or less): it is taken like 0, as 20 frames per second.
    if (!(speed > 0.0) || !std::isfinite(speed)) {
        speed = kDefaultSpeed;
    }
    applied.speed = speed;
    applied.msPerFrame = 1000.0 / speed;
    applied.lastFrame = frameCount != 0 ? frameCount : kDefaultFrameCount;
    ChooseDisplayMode(applied.contentWidth, applied.contentHeight, applied.colourBits);
    // One zero replaces all three values. A nested Apply can also land here while the mode is
    // still being chosen; the outer ChooseDisplayMode then overwrites the fallback, since its
    // parameters refer to these same fields.
    if (applied.contentWidth == 0 || applied.contentHeight == 0 || applied.colourBits == 0) {
        applied.contentWidth = 640;
        applied.contentHeight = 480;
        applied.colourBits = 16;
    }
    // Only the low byte counts: 1 gives true, 256 gives false.
    applied.oneFramePerTick = (oneFramePerTickFlag & 0xFF) != 0;
}

void EnvironmentSection::ChooseDisplayMode(int32_t& width, int32_t& height, int32_t& bits) {
    if (choosing_ || modeTexts_.empty()) {
        return;  // reached again through Update: the outer call finishes the choice
    }
    choosing_ = true;
    if (displayMode.empty()) {
        displayMode = modeTexts_.front();
        if (RecordCount() == 0) {
            AddNew();
        } else {
            Edit();
        }
        Update();
    }
    // With scaling on, the size comes from the authored mode suffix, so a record already rewritten
    // for another mode is matched by its authored size again. The view points into displayMode, so
    // the numbers are taken out before that string is replaced.
    std::string_view request = displayMode;
    if (size_t at = request.find(kAuthoredModeMarker);
        scaleToMode != 0 && at != std::string_view::npos) {
        request = request.substr(at);
    }
    DisplayModeNumbers wanted = Request(request);
    if (std::find(modeTexts_.begin(), modeTexts_.end(), displayMode) == modeTexts_.end()) {
        std::span<const DisplayMode> modes = modes_.Modes();
        std::optional<DisplayMode> choice;
        // Pass 1 wants the same size, but the requested depth plays no part: 640x480 at 8 bits
        // with 16 and 32 listed yields 16.
        for (const DisplayMode& mode : modes) {
            if (mode.width == wanted.width && mode.height == wanted.height &&
                ReplacesChoice(choice, mode.bits)) {
                choice = mode;
            }
        }
        if (!choice) {
            choice = ClosestMode(modes, wanted.width, wanted.height, true);
        }
        if (!choice) {
            choice = ClosestMode(modes, wanted.width, wanted.height, false);
        }
        // Reached when no mode fits around the request or inside it, such as 800x600 against a
        // lone 1000x400.
        if (!choice) {
            DisplayModeNumbers first = ReadDisplayModeText(modeTexts_.front());
            choice = DisplayMode{first.width, first.height, first.bits};
        }
        ApplyDisplayMode(choice->width, choice->height, choice->bits, wanted.width, wanted.height,
                         wanted.bits);
    }
    // Read again because ApplyDisplayMode may have changed the text; the mode in front counts, not
    // the suffix.
    DisplayModeNumbers inForce = Request(displayMode);
    width = inForce.width;
    height = inForce.height;
    bits = inForce.bits;
    choosing_ = false;
}

void EnvironmentSection::ApplyDisplayMode(int32_t modeWidth, int32_t modeHeight, int32_t modeBits,
                                          int32_t width, int32_t height, int32_t bits) {
    std::string text = DisplayModeText(modeWidth, modeHeight, modeBits);
    if (scaleToMode != 0) {
        // A request without a size (a damaged text) has no scale to record.
        modeScale = width > 0 && height > 0
                        ? std::max(double(modeWidth) / width, double(modeHeight) / height)
                        : 1.0;
        // The larger ratio is the scale: 640x480 shown in 1280x720 gives max(2.0, 1.5) = 2.0.
        // Equal sizes give exactly 1.0, so a change of depth alone adds no suffix.
        if (modeScale != 1.0) {
            applied.authoredMode = {width, height, bits};
            text += AuthoredModeSuffix(width, height, bits);
        }
    }
    if (RecordCount() == 0) {
        AddNew();
    } else {
        Edit();
    }
    // Set between AddNew or Edit and Update, which with processSection_ set runs Apply again under
    // the choosing_ guard.
    displayMode = text;
    Update();
}

}  // namespace velmora::package
