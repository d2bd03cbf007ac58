#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/fatal.h"
#include "platform/display_modes.h"
#include "render/display_error.h"
#include "render/display_mode_list.h"
#include "render/full_screen_target.h"
#include "render/surface.h"

namespace velmora::render {

// The process-wide display object: the display modes the screen offers and the exclusive
// full-screen display with its front and (optionally) back buffer, which the engine draws into.
class CDisplay {
  public:
    // CreateDisplay: the modes from `modes` (the first 128 reported, sorted); `target` is the
    // full-screen display (not owned). Without a target the object has no full-screen
    // interface: EnterFullScreen fails.
    CDisplay(platform::DisplayModeSource* modes, CFullScreenTarget* target);
    ~CDisplay();
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    bool HasInterface() const { return target != nullptr; }
    const DisplayModeList& Modes() const { return displayModeList; }

    // 0, 67 (no primary: reported), 68 (no back buffer) or the display code of a failed
    // cooperation level or mode switch (reported). A reported failure leaves the Fatal that
    // ends the application in PendingFatal.
    std::int32_t EnterFullScreen(std::int32_t width, std::int32_t height, std::int32_t bits,
                                 bool withBack);
    // Back to the desktop; nothing when full screen was never entered.
    void LeaveFullScreen();
    void DestroyDisplay();
    // Shows the frame drawn into the buffers.
    void Present();

    // The buffers as surfaces while full screen; none otherwise (Back: none without one).
    CSurface* Front() { return front ? &frontSurface : nullptr; }
    CSurface* Back() { return back ? &backSurface : nullptr; }
    bool IsFullScreen() const { return front; }

    // The Fatal of the last reported failure, handed over once.
    std::optional<base::Fatal> TakePendingFatal();
    // Where failures are logged: "DirectXErrSearch.txt" in the current folder.
    void SetErrorLog(std::filesystem::path path) { errorLog = std::move(path); }

    std::int32_t fullScreenWidth = 0;
    std::int32_t fullScreenHeight = 0;
    std::int32_t fullScreenBits = 0;

  private:
    std::int32_t Report(std::int32_t code);
    void ReleaseBuffers();

    CFullScreenTarget* target = nullptr;
    DisplayModeList displayModeList;
    bool front = false;
    bool back = false;
    CSurface frontSurface;
    CSurface backSurface;
    std::optional<base::Fatal> pendingFatal;
    std::filesystem::path errorLog = kDisplayErrorLog;
};

}  // namespace velmora::render
