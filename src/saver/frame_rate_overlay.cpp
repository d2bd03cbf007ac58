/*
 * Measures how many frames are shown per second and paints the figure onto a surface. The meter
 * turns tick counts into a rate, FrameRateText formats a rate, and DrawOverlayText paints such a
 * string pixel by pixel from a tiny built-in font.
 */
#include "saver/frame_rate_overlay.h"

#include <array>
#include <cstdio>

namespace velmora::app::screensaver {

namespace {

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
constexpr int kScale = 2;
constexpr int kMargin = 4;

// Rows of three pixels, the leftmost in bit 2.
std::array<uint8_t, kGlyphHeight> Glyph(char c) {
    switch (c) {
        case '0':
            return {7, 5, 5, 5, 7};
        case '1':
            return {2, 6, 2, 2, 7};
        case '2':
            return {7, 1, 7, 4, 7};
        case '3':
            return {7, 1, 7, 1, 7};
        case '4':
            return {5, 5, 7, 1, 1};
        case '5':
            return {7, 4, 7, 1, 7};
        case '6':
            return {7, 4, 7, 5, 7};
        case '7':
            return {7, 1, 1, 1, 1};
        case '8':
            return {7, 5, 7, 5, 7};
        case '9':
            return {7, 5, 7, 1, 7};
        case '.':
            return {0, 0, 0, 0, 2};
        case 'f':
            return {3, 4, 6, 4, 4};
        case 'p':
            return {6, 5, 6, 4, 4};
        case 's':
            return {3, 4, 2, 1, 6};
        default:
            // A space, like an unknown character, has no pixels but still takes up its full
            // advance.
            return {0, 0, 0, 0, 0};
    }
}

}  // namespace

void FrameRateMeter::Frame(uint32_t now) {
    // The first frame only opens a span and is not counted. If it comes at 5000 and 30 more
    // follow, the last at 6020, the rate is 30 * 1000 / 1020, about 29.4.
    if (!started_) {
        started_ = true;
        spanStart_ = now;
        frames_ = 0;
        return;
    }
    ++frames_;
    // Unsigned subtraction keeps the span right when the tick count wraps past zero.
    const uint32_t elapsed = now - spanStart_;
    if (elapsed >= 1000) {
        rate_ = frames_ * 1000.0 / elapsed;
        spanStart_ = now;
        frames_ = 0;
    }
}

std::string FrameRateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f fps", rate);
    return text;
}

void DrawOverlayText(render::CSurface& surface, const std::string& text) {
    if (surface.IsEmpty() || text.empty()) {
        return;
    }
    const int advance = (kGlyphWidth + 1) * kScale;
    // For "12.3 fps", 8 characters of advance 8 give a box 64 + 2 + 8 = 74 wide and 10 + 8 = 18
    // high.
    const int boxWidth = static_cast<int>(text.size()) * advance + kScale + 2 * kMargin;
    const int boxHeight = kGlyphHeight * kScale + 2 * kMargin;
    const int left = 0;
    const int top = surface.Height() - boxHeight;
    auto put = [&](int x, int y, uint32_t colour) {
        // SetPixel needs a point inside the surface, and top is negative when the surface is lower
        // than the box.
        if (x >= 0 && y >= 0 && x < surface.Width() && y < surface.Height()) {
            surface.SetPixel(x, y, colour);
        }
    };
    for (int y = 0; y < boxHeight; ++y) {
        for (int x = 0; x < boxWidth; ++x) {
            put(left + x, top + y, 0);
        }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const auto rows = Glyph(text[i]);
        const int glyphLeft = left + kMargin + kScale + static_cast<int>(i) * advance;
        for (int row = 0; row < kGlyphHeight; ++row) {
            for (int column = 0; column < kGlyphWidth; ++column) {
                // Column 0 tests bit 2: a row of 5 (binary 101) lights the outer columns and skips
                // the middle one.
                if ((rows[row] >> (kGlyphWidth - 1 - column) & 1) == 0) {
                    continue;
                }
                for (int dy = 0; dy < kScale; ++dy) {
                    for (int dx = 0; dx < kScale; ++dx) {
                        put(glyphLeft + column * kScale + dx, top + kMargin + row * kScale + dy,
                            0x00FFFFFF);
                    }
                }
            }
        }
    }
}

}  // namespace velmora::app::screensaver
