/*
 * Feeds CDIBitmap small pictures built in memory and compares what it reports with values worked
 * out by hand: row stride, colour count, return code, frame and pixels. BMP, GIF and JPEG bytes
 * enter through LoadImageBytes, which picks the reader from the content, while blank bitmaps check
 * depth, stride and the shared draw context. Success is 0, so an ASSERT on the code stops a test
 * before it reads pixels that were not made. PixelAt counts y from the top and gives 0x00RRGGBB,
 * whereas the BMP bytes hold the bottom row first and blue before red.
 */
#include "render/dib_bitmap.h"

#include <gtest/gtest.h>

#include "render/surface.h"
#include "test_pictures.h"

namespace velmora::render {
namespace {

using testing::BmpLayout;
using testing::MakeBmp;

// A row takes width * bits, rounded up to whole 32-bit units. For 33 pixels of 1 bit that is 33
// bits, so two units or 8 bytes.
TEST(DibBitmapTest, RowsArePaddedToFourBytes) {
    struct Case {
        std::int32_t width;
        std::int32_t bits;
        std::uint32_t stride;
    };
    // Widths 3 and 4 at 24 bits stand on both sides of the rounding: 9 bytes grow to 12, and 12
    // stay 12.
    for (const Case c : {Case{3, 24, 12}, Case{4, 24, 12}, Case{33, 1, 8}, Case{9, 4, 8},
                         Case{5, 8, 8}, Case{3, 16, 8}, Case{3, 32, 12}}) {
        CDIBitmap dib;
        ASSERT_EQ(dib.CreateBlank(c.width, 2, c.bits), 0);
        EXPECT_EQ(dib.Stride(), c.stride) << c.width << "x" << c.bits;
        EXPECT_EQ(dib.BitCount(), c.bits);
    }
}

TEST(DibBitmapTest, BlankAtDisplayDepthIsSixteenBitsOnAnEightBitDisplay) {
    CDIBitmap dib;
    const std::int32_t code = dib.CreateBlank(10, 10, BitCountAtDisplayDepth(8));
    ASSERT_EQ(code, 0);
    EXPECT_EQ(dib.BitCount(), 16);
    CDIBitmap deep;
    ASSERT_EQ(deep.CreateBlank(10, 10, BitCountAtDisplayDepth(32)), 0);
    EXPECT_EQ(deep.BitCount(), 32);
}

TEST(DibBitmapTest, ColoursUsedDecidesTheTableAndWherePixelsStart) {
    struct Case {
        std::uint16_t bits;
        std::uint32_t coloursUsed;
        std::uint32_t expectedColours;
    };
    // A count of 0 stands for the full table of the depth: 256, 16 and 2 entries, and none at 24
    // bits. A count of 16 at 8 bits shortens the table, so the pixels start 240 entries earlier.
    for (const Case c :
         {Case{8, 0, 256}, Case{8, 16, 16}, Case{4, 0, 16}, Case{1, 0, 2}, Case{24, 0, 0}}) {
        const std::uint32_t entries = c.expectedColours;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(DibStride(4, c.bits)) * 2);
        // At 8 bits the values are colour indices and must stay below 16 to be valid in the
        // shortened table too.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>(c.bits == 8 ? i % 16 : 0xA5);
        }
        const auto bytes = MakeBmp(BmpLayout{.width = 4,
                                             .height = 2,
                                             .bitCount = c.bits,
                                             .compression = 0,
                                             .coloursUsed = c.coloursUsed,
                                             .tableEntries = entries},
                                   pixels);
        CDIBitmap dib;
        ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
        EXPECT_EQ(dib.ColoursUsed(), static_cast<std::int32_t>(c.expectedColours));
        // The first pixel byte is the one right after the table.
        EXPECT_EQ(dib.Bits()[0], pixels[0]) << c.bits << "/" << c.coloursUsed;
        // For a still picture frameSize counts the pixel bytes alone, here two padded rows,
        // without header or table.
        EXPECT_EQ(dib.frameSize, pixels.size());
        if (c.bits == 8) {
            // Bottom row first: (0, 1) is stored first; index 0 is colour (0, 255, 0).
            EXPECT_EQ(dib.PixelAt(0, 1), 0x0000FF00u);
            // Column 3 of the bottom row is stored byte 3, so it takes table entry 3: red 3, green
            // 252, blue 1.
            EXPECT_EQ(dib.PixelAt(3, 1), 0x0003FC01u);
        }
    }
}

TEST(DibBitmapTest, PixelsFollowTheTableWhateverTheFileHeaderSays) {
    BmpLayout layout{2, 1, 24};
    // Two 24-bit pixels need 6 bytes, padded to 8, so the gap is exactly as long as the one row.
    // Reading right after the header takes the whole row from the gap; following pixelOffset would
    // give 0x00111111.
    layout.gapBytes = 8;
    layout.pixelOffset = 14 + 40 + 8;  // points past the gap
    const auto bytes = MakeBmp(layout, std::vector<std::uint8_t>(8, 0x11));
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(dib.PixelAt(0, 0), 0x00EEEEEEu);
}

TEST(DibBitmapTest, RefusesWhatItDoesNotReadAndKeepsNothing) {
    struct Case {
        const char* name;
        BmpLayout layout;
        std::int32_t code;
    };
    // A nonzero compression gives 4, the other unusable headers give 1. The paletted cases bring
    // as many table entries as their header implies, so a missing table cannot be what refuses
    // them; 300 colours are more than 8 bits can address.
    const Case cases[] = {
        {"rle8",
         BmpLayout{.width = 4,
                   .height = 4,
                   .bitCount = 8,
                   .compression = 1,
                   .coloursUsed = 0,
                   .tableEntries = 256},
         4},
        {"rle4",
         BmpLayout{.width = 4,
                   .height = 4,
                   .bitCount = 4,
                   .compression = 2,
                   .coloursUsed = 0,
                   .tableEntries = 16},
         4},
        {"bitfields", BmpLayout{.width = 4, .height = 4, .bitCount = 16, .compression = 3}, 4},
        {"topDown", BmpLayout{.width = 4, .height = -4, .bitCount = 24}, 1},
        {"bitCount2",
         BmpLayout{.width = 4,
                   .height = 4,
                   .bitCount = 2,
                   .compression = 0,
                   .coloursUsed = 0,
                   .tableEntries = 4},
         1},
        {"zeroWidth", BmpLayout{.width = 0, .height = 4, .bitCount = 24}, 1},
        {"tooManyColours",
         BmpLayout{.width = 4,
                   .height = 4,
                   .bitCount = 8,
                   .compression = 0,
                   .coloursUsed = 300,
                   .tableEntries = 300},
         1},
    };
    for (const Case& c : cases) {
        const auto bytes = MakeBmp(c.layout);
        // A new bitmap for each case keeps the result and loaded state of the case before out of
        // the checks.
        CDIBitmap dib;
        EXPECT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), c.code) << c.name;
        EXPECT_EQ(dib.result, c.code) << c.name;
        EXPECT_FALSE(dib.IsLoaded()) << c.name;
    }
    // Rows of 16 * 3 = 48 bytes need no padding, so the byte removed belongs to a pixel.
    auto cut = MakeBmp(BmpLayout{.width = 16, .height = 16, .bitCount = 24});
    cut.pop_back();
    CDIBitmap dib;
    EXPECT_EQ(dib.LoadImageBytes(cut.data(), cut.size()), 1);
    EXPECT_FALSE(dib.IsLoaded());
    EXPECT_EQ(dib.LoadImageFile("/nonexistent/picture.bmp"), 15);
}

TEST(DibBitmapTest, PackedBitmapWithoutFileHeaderLoads) {
    BmpLayout layout{3, 2, 24};
    layout.fileHeader = false;
    // Each stored row is 9 pixel bytes and 3 of padding. Bytes 16, 17, 18 end the second stored
    // row, which is the top one, so they are pixel (2, 0): blue 0x10, green 0x11, red 0x12.
    const auto bytes = MakeBmp(
        layout, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0});
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(dib.kind, kStillPicture);
    EXPECT_EQ(dib.PixelAt(0, 1), 0x00030201u);  // bottom row stored first
    EXPECT_EQ(dib.PixelAt(2, 0), 0x00121110u);
}

// Pixels are little-endian words. The bytes 0x00, 0x02 make 0x0200, which is green 16; stretched
// to 8 bits, 16 * 255 / 31 rounds to 132, or 0x84. A plain shift by 3 would give 0x80, and white
// would stop at 0xF8.
TEST(DibBitmapTest, SixteenBitPixelsAreFiveFiveFive) {
    // White, pure red (bit 15 set: ignored), mid green.
    const auto bytes = MakeBmp(BmpLayout{.width = 3, .height = 1, .bitCount = 16},
                               {0xFF, 0x7F, 0x00, 0xFC, 0x00, 0x02, 0, 0});
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(dib.PixelAt(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(dib.PixelAt(1, 0), 0x00FF0000u);
    EXPECT_EQ(dib.PixelAt(2, 0), 0x00008400u);  // 16 of 31
}

TEST(DibBitmapTest, NestedContextsShareOneUntilTheLastRelease) {
    CDIBitmap dib;
    ASSERT_EQ(dib.CreateBlank(4, 4, 24), 0);
    CDrawContext* first = dib.AcquireDC();
    CDrawContext* second = dib.AcquireDC();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Gives back one of the two acquisitions. If it ended the context, the WriteRow below would go
    // through a dead pointer.
    dib.ReleaseDC();
    const std::uint32_t white = 0x00FFFFFF;
    second->WriteRow(0, 0, 1, &white);  // still alive after the first release
    dib.ReleaseDC();
    EXPECT_EQ(dib.PixelAt(0, 0), 0x00FFFFFFu);
}

TEST(DibBitmapTest, GifContentIsAnimatedAndFramesWrapAround) {
    testing::GifLayout gif;
    // The table is black, red, green, blue, and image i is filled with index i, so the colour
    // drawn tells which frame it came from.
    gif.globalTable = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (std::uint8_t i = 1; i <= 3; ++i) {
        gif.images.push_back(testing::GifImage{.width = 2,
                                               .height = 2,
                                               .indices = std::vector<std::uint8_t>(4, i),
                                               .minimumCodeSize = 2});
    }
    const auto bytes = testing::MakeGif(gif);
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(dib.kind, kAnimatedPicture);
    EXPECT_EQ(dib.frameCount, 3);
    // Unlike a still picture, an animated one counts a header block in the frame size, besides two
    // rows of 4 bytes.
    EXPECT_EQ(dib.frameSize, kHeaderBlockSize + 2 * 4);
    EXPECT_EQ(dib.PixelAt(0, 0), 0x00FF0000u);  // frame 0 by default
    CSurface surface;
    ASSERT_EQ(surface.CreateBlank(2, 2, 32), 0);
    // Index 5 wraps to 5 % 3 = 2, blue, and 3 wraps to 0, red; a negative index is expected at
    // frame 0. The order also makes the bitmap step back from frame 2 to frame 1.
    const std::pair<std::int32_t, std::uint32_t> frames[] = {
        {5, 0x000000FFu}, {1, 0x0000FF00u}, {-3, 0x00FF0000u}, {3, 0x00FF0000u}};
    for (const auto& [index, colour] : frames) {
        CDrawContext* context = surface.AcquireDC();
        dib.DrawTo(context, {0, 0, 2, 2}, {0, 0, 2, 2}, index);
        surface.ReleaseDC(context);
        EXPECT_EQ(surface.GetPixel(1, 1), colour) << index;
        EXPECT_EQ(dib.loadedFrame, index < 0 ? 0 : index % 3);
    }
}

TEST(DibBitmapTest, JfifContentGoesThroughTheJpegDecoder) {
    std::vector<std::uint32_t> pixels(16 * 8, 0x00C08040);
    const auto bytes = testing::MakeJpeg(16, 8, pixels);
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(dib.Width(), 16);
    EXPECT_EQ(dib.Height(), 8);
    EXPECT_EQ(dib.BitCount(), 32);
    const std::uint32_t p = dib.PixelAt(5, 5);
    // JPEG is lossy, so even a picture of one colour may come back a few steps off in each
    // channel.
    EXPECT_NEAR(static_cast<int>(p >> 16), 0xC0, 3);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x40, 3);
}

// JPEG content is told by its start-of-image bytes, so a camera's picture, whose first segment is
// Exif and not JFIF, loads the same way.
TEST(DibBitmapTest, JpegContentWithoutAJfifSegmentLoadsToo) {
    auto bytes = testing::MakeJpeg(16, 8, std::vector<std::uint32_t>(16 * 8, 0x00C08040));
    ASSERT_EQ(bytes[3], 0xE0) << "the encoder writes its JFIF segment first";
    // The length is big-endian and counts its own two bytes but not the marker before it. The cut
    // therefore takes 2 + jfifLength bytes from offset 2, which leaves the start-of-image bytes
    // followed directly by the next segment.
    const std::size_t jfifLength = static_cast<std::size_t>(bytes[4] << 8 | bytes[5]);
    bytes.erase(bytes.begin() + 2, bytes.begin() + 2 + 2 + static_cast<std::ptrdiff_t>(jfifLength));
    ASSERT_NE(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(dib.Width(), 16);
    EXPECT_EQ(dib.Height(), 8);
}

// The compression word is read at the info header's place (bytes 16 to 19) whatever the header's
// length: a core header is refused as compressed when its colour table holds anything there, and
// as unread otherwise.
TEST(DibBitmapTest, ACoreHeaderIsRefusedByTheWordWhereCompressionWouldStand) {
    struct Case {
        std::uint8_t tableByte;
        std::int32_t code;
    };
    for (const Case c : {Case{0x55, dib_result::kCompressed}, Case{0, dib_result::kNotMade}}) {
        // Twelve header bytes: the size, then 16-bit width 2, height 2, one plane and 8 bits. The
        // table follows with 3 bytes an entry, so bytes 16 to 19 lie in its second and third
        // entries, and 0x55 there reads as a nonzero compression.
        std::vector<std::uint8_t> packed = {12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 8, 0};
        for (int i = 0; i < 256; ++i) {
            packed.insert(packed.end(), {c.tableByte, c.tableByte, c.tableByte});
        }
        packed.resize(packed.size() + 2 * 4, 1);
        CDIBitmap dib;
        EXPECT_EQ(dib.LoadImageBytes(packed.data(), packed.size()), c.code) << int{c.tableByte};
        EXPECT_FALSE(dib.IsLoaded());
    }
}

TEST(DibBitmapTest, IconsAreOpaqueStretchedCopiesOfTheRequestedSize) {
    CSurface surface;
    ASSERT_EQ(surface.CreateBlank(8, 4, 32), 0);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) {
            surface.SetPixel(x, y, x < 4 ? 0x00FF0000 : 0x000000FF);
        }
    }
    struct Case {
        std::int32_t kind;
        std::int32_t side;
    };
    // Kinds 1 and 2 give sides of 16 and 32, and 0 takes the 6 by 6 passed in. For 48 the kind is
    // itself the side and the 6 is not used.
    for (const Case c : {Case{1, 16}, Case{2, 32}, Case{0, 6}, Case{48, 48}}) {
        const auto icon = MakeIcon(c.kind, 6, 6, surface);
        ASSERT_TRUE(icon) << c.kind;
        EXPECT_EQ(icon->width, c.side);
        EXPECT_EQ(icon->height, c.side);
        // The surface pixels have 0 in the top byte and the icon has 0xFF there. Red first and
        // blue at the end of the row show that the full width of the surface was stretched.
        EXPECT_EQ(icon->pixels.front(), 0xFFFF0000u);
        EXPECT_EQ(icon->pixels[static_cast<std::size_t>(c.side) - 1], 0xFF0000FFu);
    }
    CDIBitmap empty;
    EXPECT_FALSE(MakeIcon(2, 0, 0, empty));
}

}  // namespace
}  // namespace velmora::render
