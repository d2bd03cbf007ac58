#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "render/surface.h"

namespace velmora::render {

// The largest height and width, in pixels, a font is made at: a damaged description's sizes are
// held to it.
inline constexpr int32_t kLargestFontPixels = 2048;

// What a stored font description asks for, in the terms of the authoring platform.
struct FontRequest {
    std::string faceName;  // UTF-8
    // > 0: the cell height (ascent + descent) in pixels; < 0: the character (em) height;
    // 0: the default size.
    int32_t height = 0;
    int32_t width = 0;    // average character width in pixels; 0 keeps the face's proportions
    int32_t weight = 0;   // 0 default, 400 normal, 700 bold
    bool italic = false;  // slanted when the face has no italic of its own
    bool underline = false;
    bool strikeOut = false;
    uint8_t charSet = 128;
    uint8_t pitchAndFamily = 0;
};

// A font found through FindFontFile and drawn with FreeType.
//
// Glyphs are rendered in monochrome (no anti-aliasing): texts are drawn onto the canvas with
// their background colour as the transparent colour, and a smoothed edge would leave pixels that
// are almost, but not exactly, the background colour as a fringe around every glyph. Monochrome
// glyphs put only the text colour and the exact background colour into the bitmap.
class CFont {
  public:
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // None when no installed font can be opened.
    static std::unique_ptr<CFont> Create(const FontRequest& request);
    // The one font of a request, shared by every holder while any of them lives: the thousands
    // of texts of a Work in a few faces cost a few faces and fontconfig matches, not one each.
    // Drawing changes the face's glyph slot, so a shared font is drawn from one thread.
    static std::shared_ptr<const CFont> Shared(const FontRequest& request);

    // Ascent + descent: the height of one line.
    int32_t LineHeight() const { return ascent + descent; }
    int32_t Ascent() const { return ascent; }
    // The advance width of a UTF-8 text.
    int32_t MeasureWidth(std::string_view utf8) const;
    // Draws a UTF-8 text with its line top at (x, y); `pixel` is a raw 0x00RRGGBB value. Only
    // the glyphs' pixels are written (the caller fills the background), clipped to the target.
    void DrawText(CSurface& target, int32_t x, int32_t y, std::string_view utf8,
                  uint32_t pixel) const;

    const std::string& FilePath() const { return filePath; }
    // The face that characters missing from the chosen one are drawn with, or empty.
    bool HasFallback() const { return fallback != nullptr; }
    const std::string& FamilyName() const { return familyName; }
    bool IsSynthesisedBold() const { return emboldenStrength != 0; }
    bool IsSynthesisedItalic() const { return slanted; }

  private:
    CFont() = default;
    struct Face;
    const Face& FaceFor(char32_t c) const;
    void OpenFallback(const FontRequest& request, double em, double widthScale);
    std::unique_ptr<Face> face;
    std::unique_ptr<Face> fallback;
    std::string filePath;
    std::string familyName;
    int32_t ascent = 0;
    int32_t descent = 0;
    long emboldenStrength = 0;  // 26.6 pixels
    bool slanted = false;
    bool underline = false;
    bool strikeOut = false;
    int32_t underlineOffset = 0;  // below the baseline
    int32_t strikeOffset = 0;     // above the baseline
    int32_t ruleThickness = 1;
};

}  // namespace velmora::render
