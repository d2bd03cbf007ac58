#include "render/font_face.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "render/font_face_map.h"

namespace velmora::render {
namespace {

TEST(FontFaceMap, JapaneseWindowsFacesMapToInstalledCjkFamilies) {
    struct Case {
        const char* face;
        uint8_t pitchAndFamily;
        const char* first;
    };
    // One face comes in several spellings: fullwidth or ASCII letters, an ordinary or ideographic
    // space, upper or lower case. All must reach the same family, and an empty name gets the
    // proportional Gothic. A face outside the Japanese set, such as DejaVu Sans, stays first in
    // its own list.
    const Case cases[] = {
        {"ＭＳ ゴシック", 0, "IPAGothic"},    {"ＭＳ　ゴシック", 0, "IPAGothic"},
        {"MS Gothic", 0, "IPAGothic"},        {"ＭＳ Ｐゴシック", 0, "IPAPGothic"},
        {"ms pgothic", 0, "IPAPGothic"},      {"ＭＳ 明朝", 0, "IPAMincho"},
        {"MS Mincho", 0, "IPAMincho"},        {"ＭＳ Ｐ明朝", 0, "IPAPMincho"},
        {"MS PMincho", 0, "IPAPMincho"},      {"MS UI Gothic", 0, "IPAPGothic"},
        {"System", 0, "IPAPGothic"},          {"", 0, "IPAPGothic"},
        {"DejaVu Sans", 0x20, "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        auto families = FontFamiliesFor(c.face, c.pitchAndFamily);
        ASSERT_FALSE(families.empty()) << c.face;
        EXPECT_EQ(families.front(), c.first) << c.face;
    }
    // Unknown faces fall back by their family bits: roman (serif) to Mincho, others to Gothic.
    EXPECT_EQ(FontFamiliesFor("Times New Roman", 0x12)[1], "IPAPMincho");
    EXPECT_EQ(FontFamiliesFor("Arial", 0x22)[1], "IPAPGothic");
    // Folding turns fullwidth Latin letters into lower-case ASCII and drops the ideographic space,
    // but leaves the katakana alone.
    EXPECT_EQ(FoldFaceName("ＭＳ　Ｐゴシック"), "mspゴシック");
}

TEST(FontFace, OpensTheMappedInstalledFonts) {
    const std::pair<const char*, const char*> faces[] = {
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
    };
    for (auto [face, family] : faces) {
        FontRequest request;
        request.faceName = face;
        request.height = -16;
        auto font = CFont::Create(request);
        ASSERT_TRUE(font) << face;
        // The name of the opened font is compared, not only the mapping, so a silent substitution
        // by another installed font would fail here.
        EXPECT_EQ(font->FamilyName(), family);
        EXPECT_TRUE(std::filesystem::exists(font->FilePath()));
    }
}

TEST(FontFace, HeightSignSelectsCellOrCharacterHeight) {
    FontRequest cell;
    cell.faceName = "ＭＳ ゴシック";
    // A positive height asks for the whole line cell, a negative one for the em square alone. The
    // same number 24 with both signs therefore gives two sizes.
    cell.height = 24;
    FontRequest character = cell;
    character.height = -24;
    auto byCell = CFont::Create(cell);
    auto byCharacter = CFont::Create(character);
    ASSERT_TRUE(byCell && byCharacter);
    // One pixel of tolerance allows for rounding when the scaled font's metrics become whole
    // pixels.
    EXPECT_NEAR(byCell->LineHeight(), 24, 1);
    // The em square of 24 pixels leaves room for the ascent and descent beyond it.
    EXPECT_GT(byCharacter->LineHeight(), byCell->LineHeight());
}

TEST(FontFace, WidthWeightAndItalicChangeTheGlyphs) {
    FontRequest base;
    base.faceName = "ＭＳ Ｐゴシック";
    base.height = -20;
    auto regular = CFont::Create(base);
    FontRequest narrow = base;
    // Only the width changes from the base request, so the narrower text cannot be the effect of
    // another height.
    narrow.width = 4;
    FontRequest bold = base;
    bold.weight = 700;
    auto narrowFont = CFont::Create(narrow);
    auto boldFont = CFont::Create(bold);
    ASSERT_TRUE(regular && narrowFont && boldFont);
    const std::string text = "Velmora 日本語";
    // The product is taken before the division, so little is lost to whole numbers: a regular
    // width of 101 gives a limit of 75.
    EXPECT_LT(narrowFont->MeasureWidth(text), regular->MeasureWidth(text) * 3 / 4);
    // The IPA faces have no bold of their own: it is made by emboldening, which widens.
    EXPECT_TRUE(boldFont->IsSynthesisedBold());
    EXPECT_GT(boldFont->MeasureWidth(text), regular->MeasureWidth(text));
    FontRequest italic = base;
    italic.italic = true;
    auto italicFont = CFont::Create(italic);
    ASSERT_TRUE(italicFont);
    EXPECT_TRUE(italicFont->IsSynthesisedItalic());
}

TEST(FontFace, GlyphsAreMonochromeSoAKeyedDrawLeavesNoFringe) {
    FontRequest request;
    request.faceName = "ＭＳ 明朝";
    request.height = -18;
    request.underline = true;
    auto font = CFont::Create(request);
    ASSERT_TRUE(font);
    CSurface surface;
    ASSERT_EQ(surface.CreateBlank(200, 40, 32), 0);
    const uint32_t back = 0x102030, ink = 0xF0E0D0;
    surface.FillColour(back);
    font->DrawText(surface, 2, 0, "漢字かなABC", ink);
    // Collects each distinct colour on the surface. Smoothed glyph edges would add shades between
    // ink and background, which a draw keyed on the background colour would leave as a fringe.
    std::set<uint32_t> seen;
    int inked = 0;
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            seen.insert(surface.GetPixel(x, y));
            inked += surface.GetPixel(x, y) == ink;
        }
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{back, ink}));
    // The colour set alone could be satisfied by a single inked pixel; the count shows that real
    // text was drawn.
    EXPECT_GT(inked, 100);
    // The underline is one unbroken rule below the baseline across the text's advance.
    const int width = font->MeasureWidth("漢字かなABC");
    bool ruleFound = false;
    // The search starts at the ascent, the first row below the baseline, and goes two rows past
    // the line height in case the rule lies lower. Columns start at 2 because the text was drawn
    // there.
    for (int y = font->Ascent(); y < font->LineHeight() + 2 && y < surface.Height(); ++y) {
        bool full = true;
        for (int x = 2; x < 2 + width && x < surface.Width(); ++x)
            full &= surface.GetPixel(x, y) == ink;
        ruleFound |= full;
    }
    EXPECT_TRUE(ruleFound);
}

TEST(FontFace, JapaneseInALatinFaceComesFromTheFallback) {
    FontRequest request;
    request.faceName = "DejaVu Sans";
    request.height = -20;
    auto font = CFont::Create(request);
    ASSERT_TRUE(font);
    // If the family is not installed, the request opens another one and the checks below would say
    // nothing about the fallback.
    if (font->FamilyName() != "DejaVu Sans")
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_TRUE(font->HasFallback());
    // The Japanese characters are those of the default Japanese face at the same size (not the
    // Latin face's empty boxes).
    FontRequest japanese = request;
    japanese.faceName = "ＭＳ Ｐゴシック";
    auto reference = CFont::Create(japanese);
    ASSERT_TRUE(reference);
    EXPECT_EQ(font->MeasureWidth("日本語"), reference->MeasureWidth("日本語"));
    // Returns the surface row by row as one list, so comparing two lists compares colour and
    // position of all 4000 pixels.
    auto render = [](const CFont& f, int baselineShift) {
        CSurface surface;
        surface.CreateBlank(100, 40, 32);
        surface.FillColour(0);
        f.DrawText(surface, 0, baselineShift, "日本語", 0xFFFFFF);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 100; ++x)
                pixels.push_back(surface.GetPixel(x, y));
        }
        return pixels;
    };
    // Both drawn with the same baseline.
    EXPECT_EQ(render(*font, 5 + 20 - font->Ascent()),
              render(*reference, 5 + 20 - reference->Ascent()));
}

TEST(FontFace, StrikeOutRunsThroughTheGlyphsAboveTheBaseline) {
    FontRequest plain;
    plain.faceName = "MS Gothic";
    plain.height = -24;
    FontRequest struck = plain;
    struck.strikeOut = true;
    auto a = CFont::Create(plain);
    auto b = CFont::Create(struck);
    ASSERT_TRUE(a && b);
    // Lists the rows in which each pixel across the given width is ink. The surface is as high as
    // one line, so row numbers can be compared directly with the ascent.
    auto fullRows = [](const CFont& font, int width) {
        CSurface surface;
        surface.CreateBlank(width + 4, font.LineHeight(), 32);
        surface.FillColour(0);
        // Dots have gaps: only a rule fills a whole row of their advance.
        font.DrawText(surface, 0, 0, "....", 0xFFFFFF);
        std::vector<int> rows;
        for (int y = 0; y < surface.Height(); ++y) {
            bool full = true;
            for (int x = 0; x < width; ++x)
                full &= surface.GetPixel(x, y) == 0xFFFFFFu;
            if (full)
                rows.push_back(y);
        }
        return rows;
    };
    // The plain font's width serves both calls, so the struck font is examined over the same
    // columns.
    const int width = a->MeasureWidth("....");
    // The control case: if plain dots could fill a row, the rows found for the struck font would
    // prove nothing.
    EXPECT_TRUE(fullRows(*a, width).empty());
    const auto rows = fullRows(*b, width);
    ASSERT_FALSE(rows.empty());
    for (int y : rows) {
        // The rule must lie between a quarter of the ascent and the baseline. With an ascent of
        // 20, rows 6 to 19 pass, so neither an underline nor a line over the glyphs would.
        EXPECT_LT(y, b->Ascent());
        EXPECT_GT(y, b->Ascent() / 4);
    }
}

}  // namespace
}  // namespace velmora::render

namespace velmora::render {
namespace {

// Extreme sizes in a damaged description are held to the largest size a font may have, on both
// signs: INT_MIN has no positive counterpart in int32, so it must not be negated as it is.
TEST(FontFace, ExtremeSizesAreHeldToTheLargestSize) {
    constexpr int32_t kLargest = 2048;
    FontRequest base;
    base.faceName = "ＭＳ ゴシック";
    struct Case {
        int32_t height;
        int32_t sameAsHeight;
    };
    const Case cases[] = {{INT32_MIN, -kLargest},
                          {INT32_MIN + 1, -kLargest},
                          {-kLargest - 1, -kLargest},
                          {INT32_MAX, kLargest},
                          {kLargest + 1, kLargest}};
    for (const Case& c : cases) {
        FontRequest extreme = base;
        extreme.height = c.height;
        FontRequest largest = base;
        largest.height = c.sameAsHeight;
        const auto a = CFont::Create(extreme);
        const auto b = CFont::Create(largest);
        ASSERT_TRUE(a && b) << c.height;
        EXPECT_EQ(a->LineHeight(), b->LineHeight()) << c.height;
    }
    // Widths: the glyphs are widened at most twentyfold, whatever the sign or size asked.
    FontRequest widest = base;
    widest.height = -16;
    widest.width = INT32_MAX;
    FontRequest negated = widest;
    negated.width = INT32_MIN;
    const auto a = CFont::Create(widest);
    const auto b = CFont::Create(negated);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->MeasureWidth("Velmora"), b->MeasureWidth("Velmora"));
    // At the largest height a wider cell than the largest size is held to it too: a glyph of
    // 2048 x 40960 pixels costs its bitmap's 80 MB for every letter drawn.
    FontRequest tallest = base;
    tallest.height = -kLargest;
    tallest.width = kLargest;
    FontRequest tallestWidest = tallest;
    tallestWidest.width = INT32_MAX;
    const auto c = CFont::Create(tallest);
    const auto d = CFont::Create(tallestWidest);
    ASSERT_TRUE(c && d);
    EXPECT_EQ(d->MeasureWidth("Velmora"), c->MeasureWidth("Velmora"));
}

TEST(FontFace, OneRequestSharesOneFontWhileItIsHeld) {
    FontRequest request;
    request.faceName = "ＭＳ Ｐゴシック";
    request.height = -17;
    // Both results are kept in variables, since the font is shared only while someone holds it.
    const auto first = CFont::Shared(request);
    const auto second = CFont::Shared(request);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    // Every field that changes the glyphs makes another font.
    FontRequest other = request;
    // Each entry changes one field. The lambdas capture nothing, so they convert to the plain
    // function pointers of the list.
    for (auto change : std::initializer_list<void (*)(FontRequest&)>{
             [](FontRequest& r) { r.height = -18; }, [](FontRequest& r) { r.width = 5; },
             [](FontRequest& r) { r.weight = 700; }, [](FontRequest& r) { r.italic = true; },
             [](FontRequest& r) { r.underline = true; }, [](FontRequest& r) { r.strikeOut = true; },
             [](FontRequest& r) { r.faceName = "ＭＳ 明朝"; }}) {
        // Starting again from the original request keeps the changes from piling up; otherwise a
        // field missing from the comparison would be hidden by an earlier change.
        other = request;
        change(other);
        const auto changed = CFont::Shared(other);
        ASSERT_TRUE(changed);
        // The first font is still held here, so its address cannot be reused by a new font, and
        // different pointers really mean different objects.
        EXPECT_NE(changed.get(), first.get());
    }
    // The same request made fresh measures alike: sharing changes nothing that is drawn.
    const auto fresh = CFont::Create(request);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->LineHeight(), first->LineHeight());
    EXPECT_EQ(fresh->MeasureWidth("Velmora 日本語"), first->MeasureWidth("Velmora 日本語"));
}

}  // namespace
}  // namespace velmora::render
