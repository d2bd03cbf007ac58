/*
 * Puts a finished canvas on the current target, which is either an owned off-screen surface for a
 * window or borrowed display surfaces for the full screen. CreateWindowTarget or UseFullScreen
 * chooses the target, PresentFrame draws to it and Release drops both. Without a target
 * PresentFrame does nothing.
 */
#include "player/frame_presenter.h"

#include "player/presentation_layout.h"
#include "player/smooth_stretch.h"

namespace velmora::player {

bool FramePresenter::CreateWindowTarget(int32_t width, int32_t height, int32_t depth) {
    auto surface = std::make_unique<render::CSurface>();
    // The new surface replaces the old one only once it is complete, so a failure leaves the
    // previous window target in place.
    if (surface->CreateBlank(width, height, depth) != 0 || surface->result != 0) {
        return false;
    }
    windowBack_ = std::move(surface);
    return true;
}

void FramePresenter::UseFullScreen(render::CSurface* front, render::CSurface* back) {
    front_ = front;
    back_ = back;
    // A size no layout is expected to give makes the first frame differ from the last one, which
    // clears whatever the display showed before.
    lastFullScreenWidth_ = kNoFrameYet;
    lastFullScreenHeight_ = kNoFrameYet;
}

void FramePresenter::Release() {
    windowBack_.reset();
    front_ = nullptr;
    back_ = nullptr;
}

void FramePresenter::PresentFrame(render::CSurface& canvas, render::CDrawContext* target,
                                  const Viewport& view) {
    // The window target wins when both are set, so full-screen drawing needs it released first.
    if (windowBack_) {
        PresentWindow(canvas, target, view);
    } else if (front_) {
        PresentFullScreen(canvas, view.zoom);
    }
}

void FramePresenter::PresentWindow(render::CSurface& canvas, render::CDrawContext* target,
                                   const Viewport& view) {
    render::CSurface& back = *windowBack_;
    back.FillColour(windowColour_);
    WindowLayout layout = LayoutWindowFrame(canvas.Width(), canvas.Height(), view);
    const LayoutRect& s = layout.source;
    const LayoutRect& d = layout.destination;
    canvas.DrawSurface(back, {d.x, d.y, d.width, d.height}, {s.x, s.y, s.width, s.height});
    // Without a context the frame is still complete in the back surface, where WindowBack can
    // reach it.
    if (target == nullptr) {
        return;
    }
    render::CDrawContext* context = back.AcquireDC();
    if (context != nullptr) {
        render::CopyBlock(*target, 0, 0, view.width, view.height, *context, 0, 0);
        back.ReleaseDC(context);
    }
}

void FramePresenter::DrawScaled(render::CSurface& canvas, render::CSurface& screen,
                                const LayoutRect& r) {
    // At equal size there is nothing to smooth, so the plain copy is used.
    if (scaling_ == ScreenScaling::Smooth &&
        (r.width != canvas.Width() || r.height != canvas.Height())) {
        DrawSmoothStretch(canvas, screen, r);
        return;
    }
    canvas.DrawSurface(screen, {r.x, r.y, r.width, r.height},
                       {0, 0, canvas.Width(), canvas.Height()});
}

void FramePresenter::PresentFullScreen(render::CSurface& canvas, double zoom) {
    render::CSurface& screen = back_ ? *back_ : *front_;
    LayoutRect r = LayoutFullScreenFrame(screen.Width(), screen.Height(), canvas.Width(),
                                         canvas.Height(), zoom);
    if (back_) {
        back_->FillColour(0);
        DrawScaled(canvas, *back_, r);
        back_->DrawSurface(*front_, {0, 0, front_->Width(), front_->Height()},
                           {0, 0, back_->Width(), back_->Height()});
        return;
    }
    // Drawing straight to the front, a change from 800x600 to 640x480 would leave the edges of the
    // larger frame visible without this clear.
    if (r.width != lastFullScreenWidth_ || r.height != lastFullScreenHeight_) {
        front_->FillColour(0);
    }
    lastFullScreenWidth_ = r.width;
    lastFullScreenHeight_ = r.height;
    DrawScaled(canvas, *front_, r);
}

}  // namespace velmora::player
