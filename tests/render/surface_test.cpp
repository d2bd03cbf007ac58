/*
 * Tests how surfaces are created, how they borrow memory, and how they copy, scale, mirror, clip
 * and key pixels onto one another. Source pictures are filled so that each pixel names its own
 * position, and targets start from a known background, so a single read shows both whether a pixel
 * was drawn and where it came from. The table-driven cases and the keyed test compare the canvas
 * with Expected, which works out the source position in plain integer arithmetic. Cuts that do not
 * divide evenly by the scale have a formula of their own.
 */
#include "render/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace velmora::render {
namespace {

// A picture whose pixel value tells where it came from: 0x00XXYY00 + 1 for column XX, row YY,
// so no pixel is 0 and a misplaced one names its origin.
std::uint32_t Marker(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8) + 1;
}

void FillMarkers(CSurface& s) {
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        for (std::int32_t x = 0; x < s.Width(); ++x) {
            s.SetPixel(x, y, Marker(x, y));
        }
    }
}

// Its low byte is 0x56 while a marker's is 1, so no marker can pass for background.
constexpr std::uint32_t kBackground = 0x00123456;

TEST(SurfaceTest, CreateBlankGivesZeroedPixelsAndRefusesBadSizes) {
    CSurface s;
    ASSERT_EQ(s.CreateBlank(7, 3, 32), 0);
    EXPECT_EQ(s.Width(), 7);
    EXPECT_EQ(s.Height(), 3);
    // The pitch is in bytes: 7 pixels of 4 bytes.
    EXPECT_EQ(s.Pitch(), 28);
    EXPECT_EQ(s.BitCount(), 32);
    EXPECT_EQ(s.GetPixel(6, 2), 0u);
    // A refused size also drops the pixels the surface already held, and the code stays readable
    // in result.
    EXPECT_EQ(s.CreateBlank(0, 3, 32), 83);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.result, 83);
    // Each side alone is a valid number, but the pixels would take 2^42 bytes; a size computed in
    // 32 bits would wrap to 0.
    EXPECT_EQ(s.CreateBlank(1 << 20, 1 << 20, 32), 83);
    EXPECT_EQ(s.LockPixels(), nullptr);
}

TEST(SurfaceTest, AttachBorrowsPixelsWithTheirPitch) {
    std::uint32_t buffer[4 * 3] = {};
    CSurface s;
    EXPECT_FALSE(s.Attach(buffer, SurfaceDescription{4, 3, 8, 32}));  // pitch below 4 pixels
    // A pitch of 16 bytes is four buffer entries for three pixels, so entry 3 is the gap and row 1
    // starts at entry 4.
    ASSERT_TRUE(s.Attach(buffer, SurfaceDescription{3, 3, 16, 32}));
    s.FillColour(0x00ABCDEF);
    EXPECT_EQ(buffer[0], 0x00ABCDEFu);
    EXPECT_EQ(buffer[2], 0x00ABCDEFu);
    EXPECT_EQ(buffer[3], 0u);  // the pitch gap is not a pixel
    EXPECT_EQ(buffer[4 + 2], 0x00ABCDEFu);
    s.ReleaseSurface();
    EXPECT_EQ(buffer[0], 0x00ABCDEFu);  // borrowed pixels are left alone
}

// Each draw has a different reason to change nothing: zero opacity, zero width, zero height, a
// destination starting just past the last column, and an effect at its end. All of them count as
// success, not as errors.
TEST(SurfaceTest, NothingToDrawReturnsZeroAndLeavesTarget) {
    CSurface source;
    CSurface target;
    ASSERT_EQ(source.CreateBlank(10, 10, 32), 0);
    ASSERT_EQ(target.CreateBlank(10, 10, 32), 0);
    source.FillColour(0x00FFFFFF);
    target.FillColour(kBackground);
    EXPECT_EQ(source.DrawSurface(target, {0, 0, 10, 10}, {0, 0, 10, 10}, false, 0, 0, 0.0f), 0);
    EXPECT_EQ(source.DrawSurface(target, {0, 0, 0, 10}, {0, 0, 10, 10}), 0);
    EXPECT_EQ(source.DrawSurface(target, {0, 0, 10, 0}, {0, 0, 10, 10}, false, 0, 0, 0.5f), 0);
    EXPECT_EQ(source.DrawSurface(target, {10, 0, 10, 10}, {0, 0, 10, 10}), 0);
    EXPECT_EQ(
        source.DrawSurface(target, {0, 0, 10, 10}, {0, 0, 10, 10}, false, 0, 0, 1.0f, 1, 1000), 0);
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            ASSERT_EQ(target.GetPixel(x, y), kBackground);
        }
    }
}

// Each case: the destination and source rectangles, and for every target pixel the source
// pixel it should show (checked by computing the expected origin).
struct CopyCase {
    const char* name;
    // A negative width or height mirrors that axis, and x or y is then the right or bottom edge:
    // {10, 10, -100, 80} covers columns -90 to 9.
    Rect destination;
    Rect source;
};
// Parameterised test names print the case's name, not the object's bytes.
inline void PrintTo(const CopyCase& value, std::ostream* out) {
    *out << value.name;
}

// Holds no state; each CopyCase in the suite below runs as a test of its own.
class CopyRectTest : public ::testing::TestWithParam<CopyCase> {};

// The reference: a destination pixel (x, y) inside the normalised destination shows the source
// pixel at the proportional position of the unclipped copy, mirrored on a negative extent.
std::int64_t Expected(std::int32_t x, std::int32_t y, const Rect& d, const Rect& s, std::int32_t pw,
                      std::int32_t ph) {
    // Widened to 64 bits so that the products below cannot overflow.
    std::int64_t dx = d.x, dw = d.w, dy = d.y, dh = d.h;
    bool mx = false, my = false;
    if (dw < 0) {
        dx += dw;
        dw = -dw;
        mx = true;
    }
    if (dh < 0) {
        dy += dh;
        dh = -dh;
        my = true;
    }
    // Markers are never negative, so -1 can stand for background. The check also returns early for
    // an empty destination, before the divisions by dw and dh.
    if (x < dx || x >= dx + dw || y < dy || y >= dy + dh) {
        return -1;
    }
    // Multiplies before dividing, to keep the fraction until the end. With destination x = -20,
    // width 100 and source width 50, canvas column 0 gives 20 * 50 / 100 = 10.
    std::int64_t ox = (x - dx) * s.w / dw;
    std::int64_t oy = (y - dy) * s.h / dh;
    // Mirroring counts back from the last source column. For {10, 10, -100, 80} and a source 100
    // wide, canvas column 0 has ox = 90 and shows column 99 - 90 = 9.
    std::int64_t sx = mx ? s.x + s.w - 1 - ox : s.x + ox;
    std::int64_t sy = my ? s.y + s.h - 1 - oy : s.y + oy;
    // A source rectangle may reach past the picture; the target keeps its background there. With
    // source {80, 60, 40, 40} at the same scale, canvas column 20 would need column 100 of a
    // picture that ends at 99.
    if (sx < 0 || sy < 0 || sx >= pw || sy >= ph) {
        return -1;
    }
    return Marker(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
}

TEST_P(CopyRectTest, ShowsWhatTheUnclippedCopyWouldShow) {
    const CopyCase& c = GetParam();
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(100, 80, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(64, 48, 32), 0);
    FillMarkers(picture);
    canvas.FillColour(kBackground);
    ASSERT_EQ(picture.DrawSurface(canvas, c.destination, c.source), 0);
    for (std::int32_t y = 0; y < canvas.Height(); ++y) {
        for (std::int32_t x = 0; x < canvas.Width(); ++x) {
            // The picture size here must match the CreateBlank call above, or Expected would place
            // the picture's edge wrongly.
            const std::int64_t want = Expected(x, y, c.destination, c.source, 100, 80);
            const std::uint32_t got = canvas.GetPixel(x, y);
            if (want < 0) {
                ASSERT_EQ(got, kBackground) << c.name << " at " << x << "," << y;
            } else {
                ASSERT_EQ(got, static_cast<std::uint32_t>(want))
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

// Left and top cuts in the scaled cases must divide evenly by the scale, because Expected works
// from the unclipped proportions. The names become part of the test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRectTest,
    ::testing::Values(CopyCase{"inside", {3, 4, 20, 10}, {5, 6, 20, 10}},
                      CopyCase{"mirroredOffLeft", {10, 10, -100, 80}, {0, 0, 100, 80}},
                      CopyCase{"mirroredBoth", {40, 30, -30, -20}, {10, 10, 30, 20}},
                      CopyCase{"scale2OffLeft", {-20, 0, 100, 80}, {0, 0, 50, 40}},
                      CopyCase{"scale2OffRight", {30, -6, 100, 80}, {0, 0, 50, 40}},
                      CopyCase{"mirroredScale2OffRight", {130, 0, -100, 80}, {0, 0, 50, 40}},
                      CopyCase{"halfScale", {1, 2, 50, 40}, {0, 0, 100, 80}},
                      CopyCase{"sourcePastPicture", {0, 0, 40, 40}, {80, 60, 40, 40}},
                      CopyCase{"sourceLeftOfPicture", {0, 0, 40, 40}, {-10, -20, 40, 40}},
                      CopyCase{"mirroredSourcePastPicture", {40, 0, -40, 40}, {80, 60, 40, 40}},
                      // Scales around the eight-pixel windows of vector sampling: some blocks
                      // fit a window, some do not; narrow sources at the picture's right edge.
                      CopyCase{"slightlyReduced", {0, 0, 60, 40}, {0, 0, 66, 44}},
                      CopyCase{"reducedByAThird", {0, 0, 60, 40}, {5, 3, 78, 52}},
                      CopyCase{"mirroredEnlarged", {63, 0, -60, 40}, {10, 10, 23, 17}},
                      CopyCase{"rightEdgeEnlarged", {0, 0, 64, 10}, {95, 0, 5, 5}},
                      CopyCase{"oneColumnStretched", {3, 0, 61, 48}, {99, 79, 1, 1}}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// The destination covers columns -90 to 9, so just ten columns are visible, and they show source
// columns 9 down to 0. Rows 10 and 89 are the first and last of the 80 drawn.
TEST(SurfaceTest, MirroredDrawOffTheLeftShowsTheLeftColumnsMirrored) {
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(100, 80, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(640, 480, 32), 0);
    FillMarkers(picture);
    ASSERT_EQ(picture.DrawSurface(canvas, {10, 10, -100, 80}, {0, 0, 100, 80}), 0);
    for (std::int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(canvas.GetPixel(x, 10), Marker(9 - x, 0));
        EXPECT_EQ(canvas.GetPixel(x, 89), Marker(9 - x, 79));
    }
    // The first column right of the destination still has the 0 that CreateBlank gave it.
    EXPECT_EQ(canvas.GetPixel(10, 10), 0u);
}

TEST(SurfaceTest, ScaledDrawOffTheLeftStartsAtSourceColumnTen) {
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(50, 40, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(640, 480, 32), 0);
    FillMarkers(picture);
    ASSERT_EQ(picture.DrawSurface(canvas, {-20, 0, 100, 80}, {0, 0, 50, 40}), 0);
    for (std::int32_t x = 0; x < 80; ++x) {
        ASSERT_EQ(canvas.GetPixel(x, 0), Marker(10 + x / 2, 0)) << x;
    }
    EXPECT_EQ(canvas.GetPixel(80, 0), 0u);

    // An odd cut: the source loses trunc(21 / 2) = 10 columns and the remaining 40 are spread
    // over the 79 visible ones.
    canvas.FillColour(0);
    // Clipping happens first and scaling second, which can differ from the unclipped proportions:
    // column 1 shows source column 10 + 40 / 79 = 10, where Expected would give 22 * 50 / 100 =
    // 11. The last visible column, 78, shows 10 + 39 = 49.
    ASSERT_EQ(picture.DrawSurface(canvas, {-21, 0, 100, 80}, {0, 0, 50, 40}), 0);
    for (const std::int32_t x : {0, 1, 2, 40, 77, 78}) {
        EXPECT_EQ(canvas.GetPixel(x, 0), Marker(10 + x * 40 / 79, 0)) << x;
    }
    EXPECT_EQ(canvas.GetPixel(79, 0), 0u);
}

TEST(SurfaceTest, KeyedDrawKeepsTargetWhereSourceEqualsKey) {
    // Neither key can equal a marker, whose low byte is 1, so only the pixels set to the key below
    // are transparent. Each key is tried unscaled, enlarged and mirrored.
    for (const std::uint32_t key : {0x00000000u, 0x00FF00FFu}) {
        for (const Rect d : {Rect{0, 0, 8, 8}, Rect{0, 0, 16, 12}, Rect{8, 0, -8, 8}}) {
            CSurface sprite;
            CSurface canvas;
            ASSERT_EQ(sprite.CreateBlank(8, 8, 32), 0);
            ASSERT_EQ(canvas.CreateBlank(16, 16, 32), 0);
            FillMarkers(sprite);
            for (std::int32_t i = 0; i < 8; ++i) {
                sprite.SetPixel(i, i, key);
                sprite.SetPixel(7 - i, i, key | 0xFF000000u);  // unused byte set: still the key
            }
            canvas.FillColour(kBackground);
            ASSERT_EQ(sprite.DrawSurface(canvas, d, {0, 0, 8, 8}, true, key), 0);
            for (std::int32_t y = 0; y < 16; ++y) {
                for (std::int32_t x = 0; x < 16; ++x) {
                    const std::int64_t want = Expected(x, y, d, {0, 0, 8, 8}, 8, 8);
                    const std::uint32_t got = canvas.GetPixel(x, y);
                    if (want < 0) {
                        ASSERT_EQ(got, kBackground);
                        continue;
                    }
                    // Takes the marker apart again to get the source position; its extra 1 stays
                    // in the low byte and disturbs neither part.
                    const std::int32_t sx = static_cast<std::int32_t>(want >> 16);
                    const std::int32_t sy = static_cast<std::int32_t>((want >> 8) & 0xFF);
                    // The key lies on both diagonals of the sprite. Testing source coordinates
                    // keeps this right for all three destinations: in the mirrored draw, canvas
                    // (0, 0) shows source (7, 0), which is on the second diagonal, so background
                    // is expected.
                    const bool keyed = sx == sy || sx == 7 - sy;
                    ASSERT_EQ(got, keyed ? kBackground : static_cast<std::uint32_t>(want))
                        << key << " " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora::render
