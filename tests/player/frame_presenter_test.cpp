/*
 * Draws a marked canvas through a presenter and reads single pixels back, to check where the
 * picture lands and what colour surrounds it. The window tests set a background colour and create
 * a target first, then look at the caller's view or at the presenter's own back surface. The
 * full-screen tests hand in the surfaces instead and keep one presenter across several frames,
 * because whether the border is cleared depends on the frame before.
 */
#include "player/frame_presenter.h"

#include <gtest/gtest.h>

namespace velmora::player {
namespace {

constexpr uint32_t kWindow = 0x00D4D0C8;
constexpr uint32_t kContent = 0x00336699;

// A canvas with its own colour and a marked top-left pixel, to see which part was shown.
std::unique_ptr<render::CSurface> Canvas(int32_t w, int32_t h) {
    // The helper returns a value, so it can only use EXPECT: ASSERT needs a function returning
    // void. The marker goes on after the fill, which would otherwise paint over it.
    auto canvas = std::make_unique<render::CSurface>();
    EXPECT_EQ(canvas->CreateBlank(w, h, 32), 0);
    canvas->FillColour(kContent);
    canvas->SetPixel(0, 0, 0x00FF0000);
    return canvas;
}

TEST(FramePresenter, WindowCentresTheCanvasAndCopiesTheWholeView) {
    auto canvas = Canvas(320, 240);
    FramePresenter presenter;
    presenter.SetWindowColour(kWindow);
    ASSERT_TRUE(presenter.CreateWindowTarget(800, 600, 32));

    render::CSurface view;
    ASSERT_EQ(view.CreateBlank(800, 600, 32), 0);
    render::CDrawContext* dc = view.AcquireDC();
    presenter.PresentFrame(*canvas, dc, Viewport{0, 0, 800, 600, 1.0});
    view.ReleaseDC(dc);

    // The canvas starts at (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180, so its last pixel is
    // (559, 419). The neighbours at x = 239 and x = 560 catch an error of one pixel.
    EXPECT_EQ(view.GetPixel(240, 180), 0x00FF0000u);
    EXPECT_EQ(view.GetPixel(559, 419), kContent);
    EXPECT_EQ(view.GetPixel(239, 180), kWindow);
    EXPECT_EQ(view.GetPixel(560, 419), kWindow);
    EXPECT_EQ(view.GetPixel(0, 0), kWindow);
}

TEST(FramePresenter, WindowScrollsZoomedContentAndZoomZeroShowsOnlyTheBackground) {
    auto canvas = Canvas(320, 240);
    canvas->SetPixel(50, 25, 0x0000FF00);
    canvas->SetPixel(249, 174, 0x000000FF);
    FramePresenter presenter;
    presenter.SetWindowColour(kWindow);
    ASSERT_TRUE(presenter.CreateWindowTarget(400, 300, 32));
    // With a null context there is no view to read, so the composed picture is read from this
    // surface.
    render::CSurface& back = *presenter.WindowBack();

    // Zoom 2 scrolled to (100, 50): canvas (50, 25) lands at the view's origin, doubled.
    presenter.PresentFrame(*canvas, nullptr, Viewport{100, 50, 400, 300, 2.0});
    EXPECT_EQ(back.GetPixel(0, 0), 0x0000FF00u);
    EXPECT_EQ(back.GetPixel(1, 1), 0x0000FF00u);
    EXPECT_EQ(back.GetPixel(2, 2), kContent);
    EXPECT_EQ(back.GetPixel(399, 299), 0x000000FFu);  // canvas (249, 174)

    presenter.PresentFrame(*canvas, nullptr, Viewport{0, 0, 400, 300, 0.0});
    // (200, 150) is the view's centre, where an empty destination would lie, so even that pixel
    // must be background.
    for (auto [x, y] : {std::pair{0, 0}, {200, 150}, {399, 299}}) {
        EXPECT_EQ(back.GetPixel(x, y), kWindow) << x << "," << y;
    }
}

TEST(FramePresenter, FullScreenClearsOnlyWhenTheFrameSizeChanges) {
    auto canvas = Canvas(640, 480);
    render::CSurface front;
    ASSERT_EQ(front.CreateBlank(1024, 768, 32), 0);
    front.FillColour(0x00FFFFFF);
    FramePresenter presenter;
    presenter.UseFullScreen(&front, nullptr);

    presenter.PresentFrame(*canvas, nullptr, Viewport{});
    EXPECT_EQ(front.GetPixel(0, 0), 0u);  // the first frame always clears
    EXPECT_EQ(front.GetPixel(192, 144), 0x00FF0000u);

    front.SetPixel(5, 5, 0x00ABCDEF);  // outside the content: survives a frame of the same size
    presenter.PresentFrame(*canvas, nullptr, Viewport{});
    EXPECT_EQ(front.GetPixel(5, 5), 0x00ABCDEFu);

    // 1280x960 is too large for the screen, so it becomes 1024x768 and covers the marker at (5,
    // 5).
    presenter.PresentFrame(*canvas, nullptr, Viewport{.zoom = 2.0});  // shrinks to fill the screen
    EXPECT_EQ(front.GetPixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(front.GetPixel(1023, 767), kContent);
    // 320x240 begins at (352, 264). Pixel (5, 5) last held canvas colour, so reading 0 there
    // proves a clear.
    presenter.PresentFrame(*canvas, nullptr, Viewport{.zoom = 0.5});
    EXPECT_EQ(front.GetPixel(5, 5), 0u);  // a new size cleared the screen
}

TEST(FramePresenter, FullScreenWithBackSurfaceComposesThereFirst) {
    auto canvas = Canvas(320, 240);
    render::CSurface front, back;
    ASSERT_EQ(front.CreateBlank(800, 600, 32), 0);
    ASSERT_EQ(back.CreateBlank(800, 600, 32), 0);
    front.FillColour(0x00FFFFFF);
    FramePresenter presenter;
    presenter.UseFullScreen(&front, &back);
    presenter.PresentFrame(*canvas, nullptr, Viewport{});
    // The front began white, so black here shows that the border reached it as well as the
    // picture.
    EXPECT_EQ(front.GetPixel(0, 0), 0u);
    EXPECT_EQ(front.GetPixel(240, 180), 0x00FF0000u);
    EXPECT_EQ(back.GetPixel(240, 180), 0x00FF0000u);
}

}  // namespace
}  // namespace velmora::player
