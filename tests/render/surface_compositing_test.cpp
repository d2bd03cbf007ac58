// Opacity blends, effect cells, drawing contexts and the bitmap conversions of surfaces.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/dib_bitmap.h"
#include "render/surface.h"

namespace velmora::render {
namespace {

// A pixel still equal to this counts as not drawn. Marker values cannot be mistaken for it, since
// their low byte is 1 and this one's is 0x30.
constexpr std::uint32_t kCanvas = 0x00102030;

// Names the source position in the pixel: (3, 1) gives 0x00030101. Both coordinates must stay
// below 256 to keep to their own bytes.
std::uint32_t Marker(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(x) << 16 | static_cast<std::uint32_t>(y) << 8) + 1;
}

// Takes a plain function pointer, so a lambda passed here must not capture anything.
void Fill(CSurface& s, std::uint32_t (*colour)(std::int32_t, std::int32_t)) {
    for (std::int32_t y = 0; y < s.Height(); ++y) {
        for (std::int32_t x = 0; x < s.Width(); ++x) {
            s.SetPixel(x, y, colour(x, y));
        }
    }
}

// Per channel: t * (1 - a) + s * a, within the rounding of one step.
void ExpectBlend(std::uint32_t got, std::uint32_t target, std::uint32_t source, double a) {
    // Compares the three colour bytes only; the unused top byte is left out.
    for (int shift = 0; shift < 24; shift += 8) {
        const double want = ((target >> shift) & 0xFF) * (1 - a) + ((source >> shift) & 0xFF) * a;
        EXPECT_NEAR(static_cast<double>((got >> shift) & 0xFF), want, 1.0)
            << std::hex << got << " from " << target << " and " << source;
    }
}

// 200 * 0.75 + 40 * 0.25 = 160, which is 0xA0. The result is exact, so this test allows no
// rounding step, unlike ExpectBlend.
TEST(SurfaceBlendTest, QuarterOpacityOfRed40OverRed200GivesRed160) {
    CSurface source;
    CSurface target;
    ASSERT_EQ(source.CreateBlank(4, 4, 32), 0);
    ASSERT_EQ(target.CreateBlank(4, 4, 32), 0);
    source.FillColour(0x00280000);
    target.FillColour(0x00C80000);
    ASSERT_EQ(source.DrawSurface(target, {0, 0, 4, 4}, {0, 0, 4, 4}, false, 0, 0, 0.25f), 0);
    EXPECT_EQ(target.GetPixel(2, 2), 0x00A00000u);
}

// Checks each translucent draw against an opaque draw with the same rectangles and key. Geometry
// and clipping therefore come from the opaque path, and this test covers only what opacity adds to
// it.
TEST(SurfaceBlendTest, BlendsScaledKeyedMirroredAndClippedDraws) {
    struct Case {
        const char* name;
        Rect destination;
        Rect source;
        bool keyed;
        float opacity;
    };
    // A negative width mirrors and makes x the right edge: {10, 0, -8, 8} covers columns 2 to 9.
    // The offCanvas case leaves columns 0 to 4 and rows 14 to 17 visible on the 20 by 18 canvas.
    const Case cases[] = {
        {"plain", {2, 3, 8, 8}, {0, 0, 8, 8}, false, 0.5f},
        {"subRect", {0, 0, 4, 4}, {2, 2, 4, 4}, false, 0.3f},
        {"scaled", {1, 1, 16, 12}, {0, 0, 8, 8}, false, 0.75f},
        {"keyed", {0, 0, 8, 8}, {0, 0, 8, 8}, true, 0.5f},
        {"mirrored", {10, 0, -8, 8}, {0, 0, 8, 8}, false, 0.5f},
        {"offCanvas", {-3, 14, 8, 8}, {0, 0, 8, 8}, false, 0.5f},
        {"clampedAbove", {0, 0, 8, 8}, {0, 0, 8, 8}, false, 1.5f},
        {"clampedBelow", {0, 0, 8, 8}, {0, 0, 8, 8}, false, -0.5f},
        // Far larger than any scratch surface may be: only the visible part is staged.
        {"magnified", {-10000, -10000, 30000, 30000}, {0, 0, 8, 8}, false, 0.5f},
        {"magnifiedKeyed", {-20001, -7, 40000, 30000}, {0, 0, 8, 8}, true, 0.25f},
    };
    for (const Case& c : cases) {
        CSurface source;
        CSurface target;
        ASSERT_EQ(source.CreateBlank(8, 8, 32), 0);
        ASSERT_EQ(target.CreateBlank(20, 18, 32), 0);
        Fill(source, [](std::int32_t x, std::int32_t y) {
            // Every third diagonal is 0, the key of the keyed cases. Elsewhere x * 16 + y is at
            // most 119, so it stays in the low byte and differs for each pixel.
            return (x + y) % 3 == 0 ? 0u : static_cast<std::uint32_t>(0x00F08000 + x * 16 + y);
        });
        target.FillColour(kCanvas);
        ASSERT_EQ(source.DrawSurface(target, c.destination, c.source, c.keyed, 0, 0, c.opacity), 0)
            << c.name;
        // The reference: the opaque copy of the same draw, blended with the canvas colour.
        CSurface opaque;
        ASSERT_EQ(opaque.CreateBlank(20, 18, 32), 0);
        opaque.FillColour(kCanvas);
        ASSERT_EQ(source.DrawSurface(opaque, c.destination, c.source, c.keyed, 0), 0);
        // Opacity outside 0 to 1 is expected to act as the nearest limit: 1.5 as fully opaque,
        // -0.5 as nothing drawn.
        const double a = c.opacity < 0 ? 0 : (c.opacity > 1 ? 1 : c.opacity);
        for (std::int32_t y = 0; y < 18; ++y) {
            for (std::int32_t x = 0; x < 20; ++x) {
                SCOPED_TRACE(::testing::Message() << c.name << " at " << x << "," << y);
                // Pixels that are keyed out or outside the destination need no case of their own:
                // the opaque copy holds kCanvas there, and blending kCanvas with itself gives
                // kCanvas.
                ExpectBlend(target.GetPixel(x, y), kCanvas, opaque.GetPixel(x, y), a);
            }
        }
    }
}

// The first draw is large and white, the second small and dark, so white left over from the first
// would brighten the second or show around it.
TEST(SurfaceBlendTest, ScratchSurfacesGrowAndDoNotLeakAnEarlierDraw) {
    CSurface big;
    CSurface small;
    CSurface canvas;
    ASSERT_EQ(big.CreateBlank(64, 64, 32), 0);
    ASSERT_EQ(small.CreateBlank(4, 4, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(64, 64, 32), 0);
    big.FillColour(0x00FFFFFF);
    small.FillColour(0x00000080);
    canvas.FillColour(0);
    ASSERT_EQ(big.DrawSurface(canvas, {0, 0, 64, 64}, {0, 0, 32, 32}, false, 0, 0, 0.5f), 0);
    canvas.FillColour(0);
    ASSERT_EQ(small.DrawSurface(canvas, {0, 0, 8, 8}, {0, 0, 4, 4}, false, 0, 0, 0.5f), 0);
    // The last pixel inside the 8 by 8 destination: half of 0x80 over black is 0x40. The next two
    // checks look just past its right and bottom edges.
    EXPECT_EQ(canvas.GetPixel(7, 7), 0x00000040u);
    EXPECT_EQ(canvas.GetPixel(8, 0), 0u);
    EXPECT_EQ(canvas.GetPixel(0, 8), 0u);
}

// Which canvas columns show the picture (its pixel values are its own column + 1).
std::vector<bool> ShownColumns(const CSurface& canvas, std::int32_t row) {
    std::vector<bool> shown;
    for (std::int32_t x = 0; x < canvas.Width(); ++x) {
        // One row is enough for effects that hide whole columns, since their pattern is the same
        // in each row.
        shown.push_back(canvas.GetPixel(x, row) != kCanvas);
    }
    return shown;
}

// Effect type 1 with progress 500 of 1000 hides half of each 40-pixel cell. The cells count from
// the destination's left edge in both directions, so mirroring changes the picture inside them but
// not which columns show.
TEST(SurfaceEffectTest, ColumnCellsAtHalfProgressShowTheirLeftHalf) {
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(120, 10, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(130, 10, 32), 0);
    Fill(picture, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x + 1); });
    for (const bool mirrored : {false, true}) {
        canvas.FillColour(kCanvas);
        const Rect d = mirrored ? Rect{120, 0, -120, 10} : Rect{0, 0, 120, 10};
        ASSERT_EQ(picture.DrawSurface(canvas, d, {0, 0, 120, 10}, false, 0, 0, 1.0f, 1, 500), 0);
        const auto shown = ShownColumns(canvas, 5);
        for (std::int32_t x = 0; x < 130; ++x) {
            // Cells of 40: columns 0-19, 40-59 and 80-99 show.
            EXPECT_EQ(shown[static_cast<std::size_t>(x)], x < 120 && x % 40 < 20)
                << x << " " << mirrored;
        }
        // Column 45 lies in the second shown strip. Unmirrored it shows source column 45, value
        // 46; mirrored it shows column 119 - 45 = 74, value 75.
        const std::uint32_t first = canvas.GetPixel(45, 5);
        EXPECT_EQ(first, mirrored ? 120u - 45u : 46u);
    }
}

// Type 3 cuts cells in both directions. They are measured in source pixels, 50 * 250 / 1000 = 12
// after truncation, and the scale of 2 turns that into 24 shown pixels in every 100 on the canvas.
TEST(SurfaceEffectTest, RowAndColumnCellsScaleWithTheDestination) {
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(100, 100, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(200, 200, 32), 0);
    Fill(picture, Marker);
    canvas.FillColour(kCanvas);
    // 100 pixels: cells of 50 (count 3, the third starts at the edge); at 750 each shows 12.
    ASSERT_EQ(
        picture.DrawSurface(canvas, {0, 0, 200, 200}, {0, 0, 100, 100}, false, 0, 0, 1.0f, 3, 750),
        0);
    for (std::int32_t y = 0; y < 200; ++y) {
        for (std::int32_t x = 0; x < 200; ++x) {
            const bool inCell = x % 100 < 24 && y % 100 < 24;
            ASSERT_EQ(canvas.GetPixel(x, y) != kCanvas, inCell) << x << "," << y;
            if (inCell) {
                // The shown part keeps its place in the picture: a cell uncovers what lies beneath
                // it and does not shift or squeeze it.
                ASSERT_EQ(canvas.GetPixel(x, y), Marker(x / 2, y / 2));
            }
        }
    }
}

// A 40 by 40 picture is not divided, so its far corner shows at any progress below 1000. At 1000
// the draw succeeds without drawing, while the unknown type 4 returns 1.
TEST(SurfaceEffectTest, SmallPicturesAndEndProgressAndUnknownTypes) {
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(picture.CreateBlank(40, 40, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(40, 40, 32), 0);
    picture.FillColour(0x00FFFFFF);
    for (const std::int32_t progress : {1, 500, 999}) {
        canvas.FillColour(kCanvas);
        ASSERT_EQ(picture.DrawSurface(canvas, {0, 0, 40, 40}, {0, 0, 40, 40}, false, 0, 0, 1.0f, 3,
                                      progress),
                  0);
        EXPECT_EQ(canvas.GetPixel(39, 39), 0x00FFFFFFu) << progress;
    }
    canvas.FillColour(kCanvas);
    EXPECT_EQ(
        picture.DrawSurface(canvas, {0, 0, 40, 40}, {0, 0, 40, 40}, false, 0, 0, 1.0f, 3, 1000), 0);
    EXPECT_EQ(
        picture.DrawSurface(canvas, {0, 0, 40, 40}, {0, 0, 40, 40}, false, 0, 0, 1.0f, 4, 500), 1);
    // Checked once for both calls above, as neither may touch the canvas.
    EXPECT_EQ(canvas.GetPixel(0, 0), kCanvas);
}

// The cells must come from the 120-pixel picture. Taken from a scratch surface already grown to
// 300 columns, they would fall elsewhere.
TEST(SurfaceEffectTest, CellsOfAMirroredDrawDependOnThePictureNotOnEarlierDraws) {
    CSurface large;
    CSurface picture;
    CSurface canvas;
    ASSERT_EQ(large.CreateBlank(300, 20, 32), 0);
    ASSERT_EQ(picture.CreateBlank(120, 10, 32), 0);
    ASSERT_EQ(canvas.CreateBlank(300, 20, 32), 0);
    large.FillColour(0x00FFFFFF);
    Fill(picture, [](std::int32_t x, std::int32_t) { return static_cast<std::uint32_t>(x + 1); });
    // A larger mirrored draw first grows the mirror scratch surface.
    ASSERT_EQ(
        large.DrawSurface(canvas, {300, 0, -300, 20}, {0, 0, 300, 20}, false, 0, 0, 1.0f, 1, 500),
        0);
    // Wipes the larger draw, so that only the second one decides which columns show.
    canvas.FillColour(kCanvas);
    ASSERT_EQ(
        picture.DrawSurface(canvas, {120, 0, -120, 10}, {0, 0, 120, 10}, false, 0, 0, 1.0f, 1, 500),
        0);
    const auto shown = ShownColumns(canvas, 5);
    for (std::int32_t x = 0; x < 130; ++x) {
        EXPECT_EQ(shown[static_cast<std::size_t>(x)], x < 120 && x % 40 < 20) << x;
    }
}

TEST(SurfaceContextTest, DrawToContextCopiesAndStretchesIntoABitmap) {
    CSurface picture;
    ASSERT_EQ(picture.CreateBlank(4, 2, 32), 0);
    Fill(picture, Marker);
    CDIBitmap dib;
    ASSERT_EQ(dib.CreateBlank(8, 4, 24), 0);
    CDrawContext* context = dib.AcquireDC();
    // Draws unscaled with the top left corner at (1, 1), so the picture's last pixel (3, 1) lands
    // on (4, 2).
    EXPECT_EQ(picture.DrawAt(context, 1, 1), 0);
    EXPECT_EQ(dib.PixelAt(1, 1), Marker(0, 0));
    EXPECT_EQ(dib.PixelAt(4, 2), Marker(3, 1));
    // Doubles the size, so bitmap pixel (x, y) shows source pixel (x / 2, y / 2). The mirrored
    // draw that follows puts source column 3 at the left edge.
    EXPECT_EQ(picture.DrawToContext(context, {0, 0, 8, 4}, {0, 0, 4, 2}), 0);
    EXPECT_EQ(dib.PixelAt(7, 3), Marker(3, 1));
    EXPECT_EQ(dib.PixelAt(2, 1), Marker(1, 0));
    EXPECT_EQ(picture.DrawToContext(context, {8, 0, -8, 4}, {0, 0, 4, 2}), 0);
    EXPECT_EQ(dib.PixelAt(0, 0), Marker(3, 0));
    dib.ReleaseDC();
    EXPECT_EQ(picture.DrawToContext(nullptr, {0, 0, 4, 2}, {0, 0, 4, 2}), 1);
}

TEST(SurfaceContextTest, PackedBitmapOfASurfaceLoadsBackToTheSamePixels) {
    CSurface picture;
    ASSERT_EQ(picture.CreateBlank(5, 3, 32), 0);
    Fill(picture, Marker);
    std::vector<std::uint8_t> packed;
    ASSERT_EQ(picture.ToPackedDIB(packed), 0);
    // A 40-byte header followed directly by four bytes per pixel: 40 + 60 = 100 bytes, with no
    // file header and no palette.
    EXPECT_EQ(packed.size(), 40u + 5 * 3 * 4);
    EXPECT_EQ(packed[14], 32);  // bit count
    // Bottom row first.
    EXPECT_EQ(packed[40], 1);
    EXPECT_EQ(packed[41], 2);  // Marker(0, 2) = 0x000201
    CSurface back;
    ASSERT_EQ(back.LoadPictureBytes(packed.data(), packed.size(), 32), 81);  // no "BM": not a file
    CDIBitmap dib;
    // The packed form goes through CDIBitmap, which accepts it without a file header; the surface
    // then copies from the bitmap.
    ASSERT_EQ(dib.LoadImageBytes(packed.data(), packed.size()), 0);
    ASSERT_EQ(back.LoadFromDIB(dib, 32), 0);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(back.GetPixel(x, y), Marker(x, y));
        }
    }
    CSurface empty;
    // An empty surface and an empty bitmap fail with different codes, 769 for packing and 83 for
    // loading.
    EXPECT_EQ(empty.ToPackedDIB(packed), 769);
    EXPECT_EQ(empty.LoadFromDIB(*std::make_unique<CDIBitmap>(), 32), 83);
}

}  // namespace
}  // namespace velmora::render
