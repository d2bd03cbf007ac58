// CDIBitmap::LoadImageBytes on arbitrary bytes (BMP files, packed bitmaps, GIFs with every frame,
// JPEGs), then what a loaded bitmap is used for: pixel reads, drawing each frame into another
// bitmap, a stretched icon.

#include <algorithm>
#include <cstdint>

#include "fuzz_support.h"
#include "render/dib_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace r = velmora::render;
    r::CDIBitmap dib;
    const int32_t code = dib.LoadImageBytes(data, size);
    if (code != r::dib_result::kDone || !dib.IsLoaded()) {
        return 0;
    }
    const int32_t w = dib.Width();
    const int32_t h = dib.Height();
    if (w <= 0 || h <= 0) {
        velmora::fuzz::CheckFailed("a loaded picture has pixels");
    }
    dib.PixelAt(0, 0);
    dib.PixelAt(w - 1, h - 1);

    r::CDIBitmap canvas;
    if (canvas.CreateBlank(24, 24, 32) == 0) {
        r::CDrawContext* target = canvas.AcquireDC();
        const int32_t frames = std::min(std::max(dib.frameCount, 1), 8) + 1;  // one wraps around
        for (int32_t frame = -1; frame < frames; ++frame) {
            dib.DrawTo(target, r::Rect{-4, 3, 24, 24}, r::Rect{w / 2, h / 3, w, h}, frame);
        }
        canvas.ReleaseDC();
    }
    r::MakeIcon(2, 0, 0, dib);
    return 0;
}
