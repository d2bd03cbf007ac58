/*
 * Reads a stored text with its font and colours and draws it into the object's own surface.
 * LoadText takes the record apart, SetFont makes the font and keeps the colours, and RenderText
 * splits the text into lines, measures them, sizes the surface and draws. The text stays in cp932
 * while it is split and becomes UTF-8 only for measuring and drawing.
 */
#include "scene/text_object.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/cp932.h"
#include "scene/colour.h"

namespace velmora::scene {
namespace {

// The authoring platform's system font: 16-pixel cells, bold, Japanese.
package::LogFont SystemLogFont() {
    package::LogFont font;
    font.height = 16;
    font.weight = 700;
    font.charSet = 128;
    font.faceName = "System";
    return font;
}

// Little-endian at any alignment; LoadText checks the record's size before calling it.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

render::FontRequest FontRequestOf(const package::LogFont& logFont) {
    render::FontRequest request;
    request.faceName = base::Cp932ToUtf8(logFont.faceName);
    request.height = logFont.height;
    request.width = logFont.width;
    request.weight = logFont.weight;
    request.italic = logFont.italic != 0;
    request.underline = logFont.underline != 0;
    request.strikeOut = logFont.strikeOut != 0;
    request.charSet = logFont.charSet;
    request.pitchAndFamily = logFont.pitchAndFamily;
    return request;
}

CTextObject::CTextObject() : logFont(SystemLogFont()) {}

uint32_t CTextObject::BackPixel() const {
    return ColourToPixel(backColour);
}

// Keeps the ink visible: a single channel above 7 is enough for a black background. Ink 0x070707
// gets white and 0x080000 gets black.
uint32_t CTextObject::AutomaticBackColour(uint32_t textColour) {
    const bool bright = (textColour & 0xFF) > 7 || ((textColour >> 8) & 0xFF) > 7 ||
                        ((textColour >> 16) & 0xFF) > 7;
    return bright ? 0x000000 : 0xFFFFFF;
}

// A carriage return ends a line and takes a following line feed with it; a line feed alone stays
// in the line. "a\r\n" gives "a" and an empty line, and an empty text gives one empty line.
// Searching single bytes works in cp932, whose second bytes start at 0x40, above both the tab and
// the carriage return.
std::vector<std::string> CTextObject::SplitLines(std::string_view s) {
    std::vector<std::string> lines;
    auto expand = [](std::string_view line) {
        std::string out;
        for (size_t p = 0; p < line.size(); ++p) {
            if (line[p] == '\t') {
                // The tab's index in the stored line sets the number of spaces: in "a\tb" it is 1,
                // so 7 are added and b lands in column 8.
                out.append(8 - p % 8, ' ');
            } else {
                out += line[p];
            }
        }
        return out;
    };
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r')
            continue;
        lines.push_back(expand(s.substr(start, i - start)));
        if (i + 1 < s.size() && s[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(expand(s.substr(start)));
    return lines;
}

int32_t CTextObject::LoadText(const uint8_t* data, size_t size, bool autoBack) {
    if (!data || size < kHeaderSize)
        return text_result::kNoFont;
    package::LogFont stored = package::DecodeLogFont({data, package::kLogFontSize});
    std::string_view body;
    if (size > kTextOffset) {
        const char* start = reinterpret_cast<const char*>(data) + kTextOffset;
        const size_t limit = size - kTextOffset;
        // strnlen stops at the record's end when the text has no closing zero.
        body = std::string_view(start, strnlen(start, limit));
    }
    return SetFont(body, stored, ReadU32(data + 60), ReadU32(data + 64), autoBack);
}

// newText must not view this object's own text, which is cleared before newText is read. If no
// font can be made, the object is left with neither text nor font.
int32_t CTextObject::SetFont(std::string_view newText, const package::LogFont& newFont,
                             uint32_t newTextColour, uint32_t newBackColour, bool autoBack) {
    text.clear();
    font.reset();
    logFont = newFont;
    font = render::CFont::Shared(FontRequestOf(logFont));
    if (!font)
        return text_result::kNoFont;
    // Only the three colour bytes are kept; the stored top byte is dropped.
    textColour = newTextColour & 0xFFFFFF;
    backColour = newBackColour & 0xFFFFFF;
    if (autoBack)
        autoBackColour = 1;
    // Lines that cannot have their picture (past the budget or any surface) leave no text to show.
    return RenderText(newText, true);
}

int32_t CTextObject::RenderText(std::string_view s, bool resize) {
    // The constructor fills in logFont but makes no font, so rendering works only after SetFont
    // has succeeded.
    if (!font)
        return text_result::kNoContext;
    // Worked out again at each rendering, so in this mode the stored back colour gives way to one
    // that suits the ink.
    if (autoBackColour)
        backColour = AutomaticBackColour(textColour);
    text.assign(s);
    const std::vector<std::string> lines = SplitLines(s);
    std::vector<std::string> utf8;
    utf8.reserve(lines.size());
    // Sizes in 64 bits: a million lines of 2048 pixels pass any int32 long before the surface
    // refuses them.
    std::int64_t width = 0;
    std::int64_t height = 0;
    for (const std::string& line : lines) {
        utf8.push_back(base::Cp932ToUtf8(line));
        // An empty line is measured as one space, so that a text of nothing but empty lines still
        // gets a width.
        width = std::max<std::int64_t>(width, font->MeasureWidth(line.empty() ? " " : utf8.back()));
        height += font->LineHeight();
    }
    if (logFont.italic) {
        // The slant's room, from the size the font was made at (a damaged size is held).
        const std::int64_t size =
            std::abs(std::int64_t{logFont.width != 0 ? logFont.width : logFont.height});
        width += std::min<std::int64_t>(size, render::kLargestFontPixels) / 2;
    }
    if (resize) {
        if (width > INT32_MAX || height > INT32_MAX) {
            ReleaseSurface();  // as a refused CreateBlank leaves it
            return text_result::kNoSurface;
        }
        if (CreateBlank(static_cast<int32_t>(width), static_cast<int32_t>(height), 0) != 0)
            return text_result::kNoSurface;
    }
    // Without resize the surface from an earlier call is drawn on again, and there may be none.
    if (IsEmpty())
        return text_result::kNoSurface;
    // Covers the whole surface first, so nothing of an earlier text shows through when the surface
    // is reused.
    FillColour(ColourToPixel(backColour));
    const uint32_t ink = ColourToPixel(textColour);
    int32_t y = 0;
    for (const std::string& line : utf8) {
        if (y >= Height())
            break;  // the lines below are outside the surface (an unresized one may be shorter)
        if (!line.empty())
            font->DrawText(*this, 0, y, line, ink);
        y += font->LineHeight();
    }
    return text_result::kDone;
}

}  // namespace velmora::scene
