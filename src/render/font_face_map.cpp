/*
 * Chooses the font families to ask for in place of a stored face name. FontFamiliesFor folds the
 * name and looks it up in a fixed table; a hit returns that entry's three families, a miss returns
 * the name itself followed by three fallback families. The order of each list is the order of
 * preference.
 */
#include "render/font_face_map.h"

#include <array>

#include "base/utf8.h"

namespace velmora::render {
namespace {

struct FaceMapping {
    std::string_view folded;  // as FoldFaceName gives it
    std::array<std::string_view, 3> families;
};

constexpr std::array<std::string_view, 3> kGothic = {"IPAGothic", "Noto Sans Mono CJK JP",
                                                     "Noto Sans CJK JP"};
constexpr std::array<std::string_view, 3> kPGothic = {"IPAPGothic", "Noto Sans CJK JP",
                                                      "IPAGothic"};
constexpr std::array<std::string_view, 3> kMincho = {"IPAMincho", "Noto Serif CJK JP",
                                                     "IPAPMincho"};
constexpr std::array<std::string_view, 3> kPMincho = {"IPAPMincho", "Noto Serif CJK JP",
                                                      "IPAMincho"};

// Compared with the folded name byte for byte, so a new key must be lower case, without spaces or
// full-width ASCII. The empty key serves requests without a name, which is how CFont::OpenFallback
// gets its Japanese face.
constexpr FaceMapping kMappings[] = {
    {"msゴシック", kGothic},    {"msgothic", kGothic},   {"mspゴシック", kPGothic},
    {"mspgothic", kPGothic},    {"ms明朝", kMincho},     {"msmincho", kMincho},
    {"msp明朝", kPMincho},      {"mspmincho", kPMincho}, {"msuigothic", kPGothic},
    {"msuiゴシック", kPGothic}, {"system", kPGothic},    {"fixedsys", kGothic},
    {"terminal", kGothic},      {"", kPGothic},
};

// Decodes one UTF-8 sequence at text[i], advancing i; invalid bytes come out as themselves.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length <= 1 || i + length > text.size()) {
        ++i;
        return c;
    }
    char32_t value = c & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        value = (value << 6) | (text[i + k] & 0x3F);
    i += length;
    return value;
}

}  // namespace

std::string FoldFaceName(std::string_view faceName) {
    std::string out;
    for (size_t i = 0; i < faceName.size();) {
        char32_t c = NextCodePoint(faceName, i);
        // Comes before the other tests so that full-width capitals are lowered too: U+FF2D becomes
        // M, then m. "ＭＳ Ｐゴシック" folds to "mspゴシック" and finds kPGothic.
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFF01 - 0x21;  // full-width ASCII
        if (c == ' ' || c == 0x3000)
            continue;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        base::AppendUtf8(out, c);
    }
    return out;
}

std::vector<std::string> FontFamiliesFor(std::string_view faceName, uint8_t pitchAndFamily) {
    const std::string folded = FoldFaceName(faceName);
    for (const FaceMapping& mapping : kMappings) {
        if (mapping.folded == folded) {
            return {mapping.families.begin(), mapping.families.end()};
        }
    }
    // The name goes in as stored, not folded.
    std::vector<std::string> families{std::string(faceName)};
    // The family bits: FF_ROMAN (0x10) asks for a serif face; anything else gets Gothic.
    const bool serif = (pitchAndFamily & 0xF0) == 0x10;
    const auto& fallback = serif ? kPMincho : kPGothic;
    families.insert(families.end(), fallback.begin(), fallback.end());
    return families;
}

}  // namespace velmora::render
