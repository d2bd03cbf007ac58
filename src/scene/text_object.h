#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/log_font.h"
#include "render/font_face.h"
#include "render/surface.h"

namespace velmora::scene {

// Result codes of the text and clock loads and of RenderText.
namespace text_result {
inline constexpr int32_t kDone = 0;
inline constexpr int32_t kNoFont = 1;     // also: data too short to hold a description
inline constexpr int32_t kNoContext = 3;  // RenderText without a font
inline constexpr int32_t kNoSurface = 4;  // RenderText could not size the surface
inline constexpr int32_t kBadFormat = 5;  // a clock format outside 0 ... 7
}  // namespace text_result

// A text object: the surface holds the rendered text, which the timeline draws like a picture
// with the background colour as the transparent colour.
class CTextObject : public render::CSurface {
  public:
    // The stored layout: the font description, the two colours, the length, the text.
    static constexpr size_t kTextOffset = 72;
    static constexpr size_t kHeaderSize = 68;

    CTextObject();

    int32_t LoadText(const uint8_t* data, size_t size, bool autoBack);
    int32_t SetFont(std::string_view newText, const package::LogFont& newFont,
                    uint32_t newTextColour, uint32_t newBackColour, bool autoBack);
    int32_t RenderText(std::string_view s, bool resize);

    // The background colour as a surface pixel: the transparent value of a keyed draw.
    uint32_t BackPixel() const;

    // The lines of a text as rendered: split at CR (a following LF belongs to the separator),
    // tabs expanded to the next multiple of eight of the unexpanded position.
    static std::vector<std::string> SplitLines(std::string_view s);
    // The automatic background: black behind any text colour with a channel above 7, else white.
    static uint32_t AutomaticBackColour(uint32_t textColour);

    std::string text;                           // cp932
    std::shared_ptr<const render::CFont> font;  // shared with every text in the same font
    package::LogFont logFont;
    uint32_t textColour = 0xFFFFFF;
    uint32_t backColour = 0;
    uint8_t autoBackColour = 0;
};

// The font request a stored description stands for.
render::FontRequest FontRequestOf(const package::LogFont& logFont);

}  // namespace velmora::scene
