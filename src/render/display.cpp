/*
 * Collects the screen's display modes and drives a full-screen target through entry, presenting
 * and teardown. Entry takes exclusive cooperation, switches the mode, creates the primary, then
 * attaches surfaces to its buffers. The front flag records that there are buffers to release, and
 * presenting and leaving depend on it.
 */
#include "render/display.h"

#include <vector>

namespace velmora::render {

CDisplay::CDisplay(platform::DisplayModeSource* modes, CFullScreenTarget* fullScreen)
    : target(fullScreen) {
    if (modes != nullptr) {
        std::vector<DisplayMode> reported;
        for (const platform::ReportedDisplayMode& mode : modes->EnumDisplayModes()) {
            reported.push_back(DisplayMode{mode.width, mode.height, mode.bits});
        }
        displayModeList = DisplayModeList(reported);
    }
}

CDisplay::~CDisplay() {
    DestroyDisplay();
}

std::int32_t CDisplay::Report(std::int32_t code) {
    // A code that yields no Fatal leaves an earlier pending one in place.
    if (auto fatal = ReportDisplayError(code, errorLog)) {
        pendingFatal = std::move(fatal);
    }
    return code;
}

std::int32_t CDisplay::EnterFullScreen(std::int32_t width, std::int32_t height, std::int32_t bits,
                                       bool withBack) {
    fullScreenWidth = width;
    fullScreenHeight = height;
    fullScreenBits = bits;
    if (target == nullptr) {
        return Report(display_error::kNotInitialized);
    }
    // The result of dropping to the normal level is ignored; only the exclusive request below can
    // stop the entry.
    target->SetCooperativeLevel(false);
    if (const std::int32_t code = target->SetCooperativeLevel(true); code != 0) {
        return Report(code);
    }
    if (const std::int32_t code = target->SetDisplayMode(width, height, bits); code != 0) {
        return Report(code);
    }
    if (const std::int32_t code = target->CreatePrimary(withBack); code != 0) {
        // The log receives the specific code, while the caller sees only the general no-primary
        // result.
        Report(code);
        return display_error::kNoPrimary;
    }
    const FullScreenBuffer primary = target->Primary();
    if (!frontSurface.Attach(primary.pixels, primary.description)) {
        target->ReleasePrimary();
        Report(display_error::kInvalidObject);
        return display_error::kNoPrimary;
    }
    front = true;
    if (withBack) {
        const FullScreenBuffer buffer = target->BackBuffer();
        if (!backSurface.Attach(buffer.pixels, buffer.description)) {
            // This return is not reported, and front is already set, so LeaveFullScreen can still
            // undo the mode switch.
            return display_error::kNoBackBuffer;
        }
        back = true;
        backSurface.FillColour(0);
    }
    frontSurface.FillColour(0);
    return display_error::kOk;
}

void CDisplay::ReleaseBuffers() {
    // The surfaces are attached to the target's buffers, so they let go before the primary is
    // released.
    frontSurface.ReleaseSurface();
    backSurface.ReleaseSurface();
    front = back = false;
    target->ReleasePrimary();
}

void CDisplay::LeaveFullScreen() {
    if (!front || target == nullptr) {
        return;
    }
    ReleaseBuffers();
    target->RestoreDisplayMode();
    target->SetCooperativeLevel(false);
}

void CDisplay::DestroyDisplay() {
    if (target == nullptr) {
        return;
    }
    if (front) {
        ReleaseBuffers();
    }
    target->RestoreDisplayMode();
    // Clearing the pointer makes a second call, such as the destructor's, return early, and later
    // entries fail as not initialized.
    target = nullptr;
}

void CDisplay::Present() {
    if (front && target != nullptr) {
        target->Present();
    }
}

std::optional<base::Fatal> CDisplay::TakePendingFatal() {
    std::optional<base::Fatal> fatal = std::move(pendingFatal);
    // A moved-from optional still holds a value, so without the reset the next call would hand
    // over an emptied Fatal.
    pendingFatal.reset();
    return fatal;
}

}  // namespace velmora::render
