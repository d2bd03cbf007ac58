/*
 * Finds an installed font for a request, scales it to the authoring platform's metrics, and
 * measures and draws UTF-8 text with FreeType. Creation runs in a fixed order: file lookup, size,
 * transform, bold strength, then a fallback face built from those results. Measuring and drawing
 * walk a text alike: decode a character, pick a face, load its glyph, advance the pen. The
 * FreeType library, the lookup answers and the table of shared fonts last for the whole process.
 * Loading a glyph overwrites the face's single slot, so even the const methods change FreeType
 * state.
 */
#include "render/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "render/font_face_map.h"
#include "render/font_lookup.h"

namespace velmora::render {
namespace {

// The size the authoring platform's default font has: a cell of 16 pixels.
constexpr int32_t kDefaultCellHeight = 16;

// Started on first use, once, even with several threads. A failed start is remembered as null and
// not retried, so Create then returns no font.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            made = nullptr;
        return made;
    }();
    return library;
}

// The font file lookup's answer depends only on the families asked for, the weight class and the
// slant; a match costs about a millisecond, so each question is asked once per process.
bool FindFont(const FontRequest& request, FontFileMatch& out) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<FontFileMatch>> answers;
    std::string key;
    for (const std::string& family : FontFamiliesFor(request.faceName, request.pitchAndFamily)) {
        key += family;
        key += '\n';
    }
    // Weights collapse into two classes split at 600, so 400 and 500 share one answer; the same
    // limit decides on emboldening.
    key += request.weight >= 600 ? 'b' : 'r';
    key += request.italic ? 'i' : 'u';
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (const auto known = answers.find(key); known != answers.end()) {
            if (known->second) {
                out = *known->second;
            }
            return known->second.has_value();
        }
    }
    // The lock is not held during the slow search. Two threads may therefore search for the same
    // key, and emplace keeps whichever answer is stored first. Failures are stored too, as an
    // empty optional.
    FontFileMatch match;
    const bool found = FindFontFile(request, match);
    const std::lock_guard<std::mutex> lock(mutex);
    answers.emplace(key, found ? std::optional<FontFileMatch>(match) : std::nullopt);
    if (found) {
        out = match;
    }
    return found;
}

// Every field of a request, as the key of the shared fonts.
std::string RequestKey(const FontRequest& r) {
    std::string key = r.faceName;
    // Ends the name, as the commas end the numbers; without separators, height 1 with width 23
    // would give the same key as height 12 with width 3.
    key += '\0';
    for (const std::int64_t v :
         {std::int64_t{r.height}, std::int64_t{r.width}, std::int64_t{r.weight},
          std::int64_t{r.italic}, std::int64_t{r.underline}, std::int64_t{r.strikeOut},
          std::int64_t{r.charSet}, std::int64_t{r.pitchAndFamily}}) {
        key += std::to_string(v);
        key += ',';
    }
    return key;
}

// Decodes one UTF-8 sequence at text[i], advancing i; a stray byte becomes U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length; 0 marks a continuation byte or a value no
    // sequence starts with.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 1) {
        ++i;
        return c;
    }
    // A sequence cut off by the end of the text consumes one byte here, so i always moves on and
    // callers' loops end.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits. For E3 81 82 the mask is 0x0F, giving 3, then 0xC1, then
    // 0x3042.
    char32_t value = c & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        value = (value << 6) | (text[i + k] & 0x3F);
    i += length;
    return value;
}

// Rounded to whole pixels and held inside int32, so that a line of a million wide glyphs
// measures as too wide for a surface instead of wrapping round.
int32_t Round26_6(FT_Pos value) {
    // Adding 32, half a pixel in 26.6 units, rounds to nearest: 95 gives 1 and 96 gives 2.
    const FT_Pos pixels = (value + 32) >> 6;
    return static_cast<int32_t>(std::clamp<FT_Pos>(pixels, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// |v| without the overflow of negating INT_MIN, held inside int32.
int32_t Magnitude(int32_t v) {
    return static_cast<int32_t>(
        std::min<std::int64_t>(std::abs(std::int64_t{v}), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Owns one FreeType face together with its own bold strength, since the fallback may be a true
// bold when the chosen face is not. Early returns during creation release the face through the
// destructor.
struct CFont::Face {
    FT_Face face = nullptr;
    long embolden = 0;  // 26.6 pixels
    ~Face() {
        if (face)
            FT_Done_Face(face);
    }
};

namespace {

bool IsBoldFace(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 || (os2 && os2->usWeightClass >= 600);
}

// Needs the face's size set first, because it reads y_ppem. The strength is 1/24 of the em but at
// least one pixel: 48 pixels per em gives 128 (two pixels), 16 gives 42, raised to 64.
long EmboldenStrength(FT_Face face, const FontRequest& request) {
    if (request.weight < 600 || IsBoldFace(face))
        return 0;
    return std::max<FT_Pos>(64, face->size->metrics.y_ppem * 64 / 24);
}

}  // namespace

// A character that both faces lack stays with the chosen face, where FreeType loads glyph 0, the
// missing-glyph shape.
const CFont::Face& CFont::FaceFor(char32_t c) const {
    // Works name the faces of another platform; characters the chosen face lacks (Japanese text
    // in a Latin face) come from the Japanese fallback face, as the platform's font linking did.
    if (fallback && FT_Get_Char_Index(face->face, c) == 0 &&
        FT_Get_Char_Index(fallback->face, c) != 0) {
        return *fallback;
    }
    return *face;
}

// Leaves fallback null when any step fails; the font still works without it. Needs filePath
// already set, since a match in the same file is dropped as adding nothing. The em size and width
// scale come from the chosen face, so mixed text keeps one scale.
void CFont::OpenFallback(const FontRequest& request, double em, double widthScale) {
    FontRequest japanese = request;
    japanese.faceName.clear();  // the default Japanese family
    FontFileMatch match;
    if (!FindFont(japanese, match) || match.file == filePath)
        return;
    auto made = std::make_unique<Face>();
    if (FT_New_Face(Library(), match.file.c_str(), match.index, &made->face) != 0)
        return;
    if (FT_Set_Char_Size(made->face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) !=
        0) {
        return;
    }
    FT_Matrix matrix{static_cast<FT_Fixed>(widthScale * 0x10000), 0, 0, 0x10000};
    if (request.italic && (made->face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) {
        matrix.xy = 0x10000 / 5;
    }
    FT_Set_Transform(made->face, &matrix, nullptr);
    made->embolden = EmboldenStrength(made->face, request);
    fallback = std::move(made);
}

// Defined here because Face is incomplete in the header, and unique_ptr needs the full type to
// delete it.
CFont::~CFont() = default;

std::unique_ptr<CFont> CFont::Create(const FontRequest& request) {
    FT_Library library = Library();
    if (!library)
        return nullptr;
    FontFileMatch match;
    if (!FindFont(request, match))
        return nullptr;
    std::unique_ptr<CFont> font(new CFont);
    font->face = std::make_unique<Face>();
    if (FT_New_Face(library, match.file.c_str(), match.index, &font->face->face) != 0) {
        return nullptr;
    }
    FT_Face face = font->face->face;
    font->filePath = match.file;
    font->familyName = match.family;

    // Height 0 becomes a 16-pixel cell and follows the positive-height path below.
    int32_t pixels = request.height == 0 ? kDefaultCellHeight : Magnitude(request.height);
    pixels = std::clamp(pixels, 1, kLargestFontPixels);
    // Null when the face has no OS/2 table; ascender and descender then stand in. FreeType's
    // descender is normally negative, hence the subtraction.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The platform's metrics: a line is the face's Windows ascent plus descent; a positive
    // height asks for that cell, a negative one for the em square.
    double cellUnits = os2 && os2->usWinAscent + os2->usWinDescent > 0
                           ? static_cast<double>(os2->usWinAscent) + os2->usWinDescent
                           : double(face->ascender - face->descender);
    double ascentUnits = os2 && os2->usWinAscent + os2->usWinDescent > 0
                             ? static_cast<double>(os2->usWinAscent)
                             : double(face->ascender);
    if (cellUnits <= 0 || face->units_per_EM == 0)
        return nullptr;
    // With 1000 units per em and a cell of 900 + 300 units, height 24 gives an em of 20, ascent 18
    // and descent 6; height -24 gives an em of 24 and a cell of 29.
    double em = request.height < 0 ? pixels : pixels * face->units_per_EM / cellUnits;
    // At 72 dpi a point equals a pixel, so em * 64 is the size in 26.6 pixels. The metrics read
    // below are valid just after this call.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) {
        return nullptr;
    }
    const double unitsToPixels = em / face->units_per_EM;
    const int32_t cell = static_cast<int32_t>(std::lround(cellUnits * unitsToPixels));
    font->ascent = static_cast<int32_t>(std::lround(ascentUnits * unitsToPixels));
    font->descent = cell - font->ascent;

    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
    if (request.width != 0) {
        double average = os2 && os2->xAvgCharWidth > 0
                             ? os2->xAvgCharWidth *
                                   static_cast<double>(face->size->metrics.x_scale) / 65536.0 / 64.0
                             : face->size->metrics.x_ppem / 2.0;
        if (average > 0) {
            // A width past the largest height would only make glyphs whose bitmaps no line of
            // text can use: the widest cell is as wide as the tallest is high.
            const int32_t width = std::min(Magnitude(request.width), kLargestFontPixels);
            // Width 10 against an average of 8 gives 1.25, or 0x14000 in 16.16 fixed point.
            double scale = std::clamp(width / average, 0.05, 20.0);
            matrix.xx = static_cast<FT_Fixed>(scale * 0x10000);
        }
    }
    const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if (request.italic && !faceItalic) {
        matrix.xy = 0x10000 / 5;  // about 11 degrees, slanting the top to the right
        font->slanted = true;
    }
    // FreeType applies this matrix to outlines and advances at each load, so measuring and drawing
    // need no width scaling of their own.
    FT_Set_Transform(face, &matrix, nullptr);
    font->face->embolden = EmboldenStrength(face, request);
    font->emboldenStrength = font->face->embolden;
    font->OpenFallback(request, em, static_cast<double>(matrix.xx) / 65536.0);
    font->underline = request.underline;
    font->strikeOut = request.strikeOut;
    const FT_Fixed yScale = face->size->metrics.y_scale;
    font->ruleThickness = std::max(1, Round26_6(FT_MulFix(face->underline_thickness, yScale)));
    // FreeType gives the position as negative below the baseline; the sign is flipped to make a
    // downward offset of at least one pixel.
    font->underlineOffset = std::max(1, Round26_6(FT_MulFix(-face->underline_position, yScale)));
    font->strikeOffset = os2 && os2->yStrikeoutPosition > 0
                             ? Round26_6(FT_MulFix(os2->yStrikeoutPosition, yScale))
                             : font->ascent / 3;
    return font;
}

// Holds weak pointers, so the table keeps no font alive. The lock stays held through Create, so
// two threads cannot build the same font twice. A failed creation is not stored and is tried again
// on the next request.
std::shared_ptr<const CFont> CFont::Shared(const FontRequest& request) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const CFont>> fonts;
    static std::size_t purgeAt = 64;
    const std::string key = RequestKey(request);
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto known = fonts.find(key); known != fonts.end()) {
        if (auto font = known->second.lock()) {
            return font;
        }
    }
    std::shared_ptr<const CFont> font = Create(request);
    if (!font) {
        return nullptr;
    }
    fonts[key] = font;
    // Dead entries are swept when the table reaches the threshold, which then becomes twice the
    // survivors: 40 left gives 80, 20 left gives 64. This keeps sweeps rare as the table grows.
    if (fonts.size() >= purgeAt) {
        std::erase_if(fonts, [](const auto& entry) { return entry.second.expired(); });
        purgeAt = std::max<std::size_t>(64, 2 * fonts.size());
    }
    return font;
}

// Sums in 26.6 units and rounds once: three advances of 538 make 1614, or 25 pixels, where
// rounding each would give 24. The load flags and bold allowance must match DrawText's, or texts
// would not fit their measured width.
int32_t CFont::MeasureWidth(std::string_view utf8) const {
    FT_Pos total = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = NextCodePoint(utf8, i);
        const Face& chosen = FaceFor(c);
        // Embedded bitmaps are refused because the matrix and emboldening work on outlines.
        if (FT_Load_Char(chosen.face, c, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0)
            continue;
        total += chosen.face->glyph->advance.x + chosen.embolden;
    }
    return Round26_6(total);
}

void CFont::DrawText(CSurface& target, int32_t x, int32_t y, std::string_view utf8,
                     uint32_t pixel) const {
    if (target.IsEmpty())
        return;
    const int32_t width = target.Width(), height = target.Height();
    const int32_t baseline = y + ascent;
    FT_Pos penX = static_cast<FT_Pos>(x) << 6;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = NextCodePoint(utf8, i);
        const Face& chosen = FaceFor(c);
        if (FT_Load_Char(chosen.face, c, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0)
            continue;
        FT_GlyphSlot slot = chosen.face->glyph;
        // Must come between loading and rendering: it thickens the outline that the renderer turns
        // into pixels.
        if (chosen.embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Embolden(&slot->outline, chosen.embolden);
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            continue;
        const FT_Bitmap& bitmap = slot->bitmap;
        // bitmap_top counts upward from the baseline while rows count downward, so baseline 28 and
        // bitmap_top 15 start at row 13.
        const int32_t left = Round26_6(penX) + slot->bitmap_left;
        const int32_t top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int32_t py = top + static_cast<int32_t>(row);
            if (py < 0 || py >= height)
                continue;
            const unsigned char* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            uint32_t* out = target.Row(py);
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int32_t px = left + static_cast<int32_t>(col);
                if (px < 0 || px >= width)
                    continue;
                // Monochrome rows pack eight pixels per byte, leftmost in the highest bit: column
                // 10 is bit 0x20 of byte 1.
                const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0
                                    : bits[col] >= 128;
                if (on)
                    out[px] = pixel;
            }
        }
        // FT_Outline_Embolden leaves the slot's advance alone, so the extra width is added by
        // hand.
        penX += slot->advance.x + chosen.embolden;
    }
    if (!underline && !strikeOut)
        return;
    // The rules run from the text's start to the final pen position, spaces included; a text
    // wholly outside the target leaves x0 >= x1 and draws nothing.
    const int32_t x0 = std::max(0, x), x1 = std::min(width, Round26_6(penX));
    auto rule = [&](int32_t top) {
        for (int32_t py = top; py < top + ruleThickness; ++py) {
            if (py < 0 || py >= height)
                continue;
            uint32_t* out = target.Row(py);
            for (int32_t px = x0; px < x1; ++px)
                out[px] = pixel;
        }
    };
    // Half the thickness is taken off to centre the rule: baseline 28, offset 2 and thickness 3
    // fill rows 29 to 31.
    if (underline)
        rule(baseline + underlineOffset - ruleThickness / 2);
    if (strikeOut)
        rule(baseline - strikeOffset - ruleThickness / 2);
}

}  // namespace velmora::render
