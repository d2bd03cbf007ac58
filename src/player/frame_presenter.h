#pragma once

#include <cstdint>
#include <memory>

#include "player/presentation_layout.h"
#include "render/draw_context.h"
#include "render/surface.h"

namespace velmora::player {

// Where finished frames go. In a window the canvas is scaled into an off-screen back surface of
// the view's size, which is then copied to the view's drawing context in one block, so the view
// never shows half a frame. On the full screen the canvas goes to the display's front surface,
// through its back surface when it has one.
class FramePresenter {
  public:
    // Window mode: a back surface of the view's size; false when it cannot be made.
    bool CreateWindowTarget(int32_t width, int32_t height, int32_t depth);
    // Full-screen mode: the display's surfaces (not owned; back may be none).
    void UseFullScreen(render::CSurface* front, render::CSurface* back);
    void Release();

    bool HasWindowTarget() const { return windowBack_ != nullptr; }
    bool HasFullScreenTarget() const { return front_ != nullptr; }
    render::CSurface* WindowBack() const { return windowBack_.get(); }

    // The window background shown around content smaller than the view (a raw pixel value).
    void SetWindowColour(uint32_t pixel) { windowColour_ = pixel; }
    // How the canvas is enlarged on the full screen (the zoom itself is the caller's).
    void SetScaling(ScreenScaling scaling) { scaling_ = scaling; }

    // Copies the canvas to the current target. In a window, `target` receives the view's size
    // in pixels from the back surface's origin (nothing is copied without a target).
    void PresentFrame(render::CSurface& canvas, render::CDrawContext* target, const Viewport& view);

  private:
    void PresentWindow(render::CSurface& canvas, render::CDrawContext* target,
                       const Viewport& view);
    void PresentFullScreen(render::CSurface& canvas, double zoom);
    void DrawScaled(render::CSurface& canvas, render::CSurface& screen, const LayoutRect& r);

    static constexpr int32_t kNoFrameYet = 1048576;

    std::unique_ptr<render::CSurface> windowBack_;
    render::CSurface* front_ = nullptr;
    render::CSurface* back_ = nullptr;
    uint32_t windowColour_ = 0x00FFFFFF;
    ScreenScaling scaling_ = ScreenScaling::Nearest;
    // Size of the previous full-screen frame drawn without a back surface: the screen is cleared
    // only when it changes, so a steady Work is not cleared on every frame.
    int32_t lastFullScreenWidth_ = kNoFrameYet;
    int32_t lastFullScreenHeight_ = kNoFrameYet;
};

}  // namespace velmora::player
