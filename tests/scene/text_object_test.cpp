/*
 * Checks how text is split into lines, coloured, measured and drawn into a surface, and how the
 * clock turns a time into such text and keeps its size while it ticks. The text cases drive
 * CTextObject directly and compare sizes and pixels with a second object or with multiples of the
 * font's line height. The clock cases share a fixture that sets the process time zone to UTC,
 * because the expected strings are UTC times. The last case goes the whole way: stored clock data
 * becomes a scene object, a track evaluates and draws it, and the canvas is compared with the same
 * text rendered alone.
 */
#include "scene/text_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "base/cp932.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "scene/clock_object.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

package::LogFont Gothic(int32_t height = -16) {
    package::LogFont font;
    font.height = height;
    font.faceName = base::Utf8ToCp932("ＭＳ ゴシック");
    return font;
}

// Sizes are compared first, so the loops stay inside both surfaces; a difference in size alone is
// enough for false.
bool SamePixels(const render::CSurface& a, const render::CSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
        }
    }
    return true;
}

TEST(TextObject, AutomaticBackgroundColour) {
    // The threshold is per channel: a single channel of 8 gives a black background in whichever
    // byte it sits, while 7 in all three, a larger sum, still gives white.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x000008, 0x000000}, {0x070707, 0xFFFFFF}, {0xFFFFFF, 0x000000},
        {0x080000, 0x000000}, {0x000000, 0xFFFFFF}, {0x000800, 0x000000},
    };
    for (auto [ink, back] : cases)
        EXPECT_EQ(CTextObject::AutomaticBackColour(ink), back) << ink;
}

TEST(TextObject, LinesSplitAtCarriageReturnsAndTabsExpand) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A tab after one character adds 7 spaces, but two tabs at the start of a line give 15, not
    // 16. A lone \n does not split, a final \r opens an empty last line, and empty text is still
    // one line.
    const Case cases[] = {
        {"A\tB", {"A       B"}},
        {"\t\tX", {std::string(15, ' ') + "X"}},
        {"ab\r\n\r\ncd", {"ab", "", "cd"}},
        {"ab\r", {"ab", ""}},
        {"a\nb", {"a\nb"}},
        {"1\r2\r\n3", {"1", "2", "3"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTextObject::SplitLines(c.text), c.lines) << c.text;
}

TEST(TextObject, RendersLinesIntoASurfaceOfTheirSize) {
    CTextObject one, three, trailing, italic;
    ASSERT_EQ(one.SetFont("Velmora", Gothic(), 0xFFFFFF, 0x000000, false), 0);
    ASSERT_EQ(three.SetFont("Velmora\r\n\r\nx", Gothic(), 0xFFFFFF, 0, false), 0);
    ASSERT_EQ(trailing.SetFont("Velmora\r", Gothic(), 0xFFFFFF, 0, false), 0);
    package::LogFont slanted = Gothic();
    slanted.italic = 1;
    ASSERT_EQ(italic.SetFont("Velmora", slanted, 0xFFFFFF, 0, false), 0);
    // The expected sizes are built from the font's own measurements, so they hold whichever face
    // the machine supplies.
    const int line = one.font->LineHeight();
    EXPECT_EQ(one.Height(), line);
    EXPECT_EQ(one.Width(), one.font->MeasureWidth("Velmora"));
    // The empty middle line takes a full line height, as does the empty one after the final \r
    // below.
    EXPECT_EQ(three.Height(), 3 * line);
    EXPECT_EQ(trailing.Height(), 2 * line);
    EXPECT_EQ(italic.Width(), one.Width() + 8);  // half the height of 16

    // The tab lands B on column 8: the same pixels as eight characters before it.
    CTextObject tab, spaces;
    ASSERT_EQ(tab.SetFont("A\tB", Gothic(), 0x00FF00, 0x000080, false), 0);
    ASSERT_EQ(spaces.SetFont("A       B", Gothic(), 0x00FF00, 0x000080, false), 0);
    EXPECT_TRUE(SamePixels(tab, spaces));
    // The low and the third byte change places between a stored colour and a surface pixel, so
    // 0x000080 is read back as 0x800000. White and black would not show this.
    EXPECT_EQ(tab.GetPixel(0, 0), 0x800000u);  // the background, as a surface pixel

    // An automatic background ignores the stored one.
    CTextObject automatic;
    ASSERT_EQ(automatic.SetFont("x", Gothic(), 0x000008, 0x123456, true), 0);
    EXPECT_EQ(automatic.backColour, 0u);
    EXPECT_EQ(automatic.GetPixel(0, 0), 0u);
}

// A text's size is the sum of its lines: so many lines of 2048 pixels that the sum passes 2^32
// wrapped round to one line's height in 32 bits and was drawn into that. It is refused.
TEST(TextObject, ATextTallerThanAnySurfaceIsRefused) {
    CTextObject probe;
    ASSERT_EQ(probe.SetFont("x", Gothic(2048), 0xFFFFFF, 0, false), 0);
    // With a line height of 2048, for example, 2^32 / 2048 + 1 is 2097153 lines; their sum is 2^32
    // + 2048, which 32 bits would keep as 2048.
    const std::int64_t line = probe.font->LineHeight();
    ASSERT_GT(line, 0);
    // The fewest lines whose heights pass 2^32; their 32-bit sum would be 1 ... line.
    const std::int64_t lines = (std::int64_t{1} << 32) / line + 1;
    CTextObject tall;
    ASSERT_EQ(tall.SetFont("x", Gothic(2048), 0xFFFFFF, 0, false), 0);
    // One carriage return fewer than the lines wanted, since n returns make n + 1 lines.
    EXPECT_EQ(tall.RenderText(std::string(static_cast<std::size_t>(lines - 1), '\r'), true),
              text_result::kNoSurface);
    // The SetFont above had already produced a picture, so a refusal must also drop the old
    // surface.
    EXPECT_TRUE(tall.IsEmpty());
    // An INT_MIN size is a damaged description, held to the largest size, not negated.
    package::LogFont damaged = Gothic(INT32_MIN);
    // Width and slant are derived from sizes too, so they get the same extreme; the slant alone is
    // half the height.
    damaged.width = INT32_MIN;
    damaged.italic = 1;
    CTextObject held;
    EXPECT_EQ(held.SetFont("x", damaged, 0xFFFFFF, 0, false), 0);
}

TEST(TextObject, LoadsStoredDataAndRefusesWhatIsTooShort) {
    const package::Bytes data = package::TextObjectData(
        Gothic(-20), 0x0000FF, 0xFF000000u | 0x00FF00, base::Utf8ToCp932("時計"));
    CTextObject text;
    ASSERT_EQ(text.LoadText(data.data(), data.size(), false), 0);
    // The text stays in CP932 inside the object; it is not converted on loading.
    EXPECT_EQ(text.text, base::Utf8ToCp932("時計"));
    EXPECT_EQ(text.backColour, 0x00FF00u);  // only the low 24 bits
    EXPECT_EQ(text.textColour, 0x0000FFu);
    EXPECT_EQ(text.logFont.height, -20);
    CTextObject cut;
    // The same bytes cut to a length of 40 are reported as a missing font, not as an empty text.
    EXPECT_EQ(cut.LoadText(data.data(), 40, false), text_result::kNoFont);
}

class Clock : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied into a string, because the setenv below may invalidate the pointer getenv
        // returned.
        savedTz = tz ? tz : "";
        // Keeps an unset TZ apart from an empty one, which the C library treats differently, so
        // that TearDown can restore either.
        hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // The C library caches the zone; without this call a conversion could still use the old
        // one.
        tzset();
    }
    void TearDown() override {
        if (hadTz) {
            setenv("TZ", savedTz.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::string savedTz;
    bool hadTz = false;
};

TEST_F(Clock, EightFormats) {
    const int64_t t = 1767323045;  // 2026-01-02 03:04:05 UTC
    const std::pair<int32_t, const char*> cases[] = {
        {0, "03:04:05"},
        {1, "03時04分05秒"},
        {2, "2026/01/02/03:04:05"},
        {3, "2026/01/02\r\n   03:04:05"},
        {4, "2026年01月02日03時04分05秒"},
        {5, "2026年01月02日\r\n  03時04分05秒"},
        {6, "2026/01/02"},
        {7, "2026年01月02日"},
    };
    for (auto [format, expected] : cases) {
        EXPECT_EQ(base::Cp932ToUtf8(CClockObject::FormatTime(format, t)), expected) << format;
        // The template has the shape of the text shown.
        EXPECT_EQ(CTextObject::SplitLines(CClockObject::TemplateText(format)).size(),
                  CTextObject::SplitLines(CClockObject::FormatTime(format, t)).size());
    }
}

TEST_F(Clock, RefreshesOncePerSecondIntoItsTemplateSize) {
    const package::Bytes data = package::ClockObjectData(Gothic(), 0xFFFFFF, 0, 3);
    CClockObject clock;
    ASSERT_EQ(clock.LoadClock(data.data(), data.size(), false), 0);
    // Taken before the first Refresh: the size comes from loading, before any time is shown, and
    // must survive each tick.
    const int width = clock.Width(), height = clock.Height();
    EXPECT_EQ(height, 2 * clock.font->LineHeight());
    EXPECT_TRUE(clock.Refresh(1767323045));
    // The same second again changes nothing and reports false; the next second reports true.
    EXPECT_FALSE(clock.Refresh(1767323045));
    EXPECT_TRUE(clock.Refresh(1767323046));
    EXPECT_EQ(clock.Width(), width);
    EXPECT_EQ(clock.Height(), height);
    EXPECT_EQ(base::Cp932ToUtf8(clock.text), "2026/01/02\r\n   03:04:06");
}

TEST_F(Clock, DrawnByItsTrackWithTheBackgroundKeyed) {
    testing::SceneFixture scene(200, 100, 100);
    // A fixed time makes the drawn text 03:04:05 whatever the real clock says.
    scene.context.now = [] { return int64_t{1767323045}; };
    scene.canvas.FillColour(0x0000FF);
    const package::Bytes data = package::ClockObjectData(Gothic(), 0xFFFFFF, 0x000000, 0);
    CSceneObject* object = scene.AddObject(
        {.id = 0,
         .name = "c",
         .data = data,
         .kind = "watch",
         .otherData = "GraphicMoveType0," + std::string(package::kBlackTransparentWord)});
    ASSERT_TRUE(object);
    scene.AddTrack(object, "key(0)\r\nkey(1,show,move(0,0))\r\n");
    CKeyTrack::EvaluateTracks(scene.tracks, 1, true);
    scene.canvas.FillColour(0x0000FF);
    CKeyTrack::DrawTracks(scene.canvas, scene.tracks, 100, 50, 1.0);
    // The expected picture: the same clock text rendered alone.
    CTextObject expected;
    ASSERT_EQ(expected.SetFont("03:04:05", Gothic(), 0xFFFFFF, 0, false), 0);
    // move(0,0) puts the object's centre on the point (100, 50) given to DrawTracks, so the corner
    // is half the clock's size away, in whole pixels.
    const int left = 100 - object->Clock()->Width() / 2, top = 50 - object->Clock()->Height() / 2;
    int ink = 0;
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < object->Clock()->Width(); ++x) {
            // The clock may be wider than this text, as its size comes from the template; columns
            // past the text must show the canvas.
            const bool glyph = x < expected.Width() && expected.GetPixel(x, y) == 0xFFFFFFu;
            ink += glyph;
            // Glyph pixels are white, everything else shows the canvas: no fringe at all.
            ASSERT_EQ(scene.At(left + x, top + y), glyph ? 0xFFFFFFu : 0x0000FFu) << x << "," << y;
        }
    }
    // Without this, a blank expected picture would match a clock that drew nothing.
    EXPECT_GT(ink, 40);
}

}  // namespace
}  // namespace velmora::scene
