/*
 * Builds small GIFs in memory with MakeGif, decodes them and checks indices, header bytes, frame
 * counts and return codes. A scan with a null frame buffer reports the frame size and count; a
 * second DecodeGIF call then fills a buffer of stride times height, as Decoded does in its
 * constructor. DecodeNextGIFFrame goes on from there and draws a later image over the same buffer,
 * so calls follow the image order. Two tests go through CDIBitmap instead, to check frame
 * selection and the refusal of oversized frames.
 */
#include "render/gif_decoder.h"

#include <gtest/gtest.h>

#include "render/dib_bitmap.h"
#include "test_pictures.h"

namespace velmora::render {
namespace {

using testing::GifImage;
using testing::GifLayout;
using testing::MakeGif;

// Entry i becomes the triple i, i, i, so the colour of a drawn pixel tells its palette index:
// index 2 shows as 0x020202. The cast to a byte limits this to 256 distinct entries.
std::vector<std::uint8_t> Grey(int entries) {
    std::vector<std::uint8_t> table;
    for (int i = 0; i < entries; ++i) {
        table.insert(table.end(), 3, static_cast<std::uint8_t>(i));
    }
    return table;
}

// Decodes the first image into a frame buffer; returns the code.
struct Decoded {
    std::int32_t code = -1;
    // Filled by the sizing scan; the second decode reports into its own variable, so this keeps
    // the count of the whole file.
    std::int32_t count = 0;
    CGifDecoder decoder;
    std::vector<std::uint8_t> frame;
    std::uint8_t header[kHeaderBlockSize] = {};

    // The scan has to come first, because FrameStride and FrameHeight are read from the decoder to
    // size the buffer. Its return code is dropped: with a stop index of 30000 a valid short file
    // ends in code 10, not 0.
    explicit Decoded(const std::vector<std::uint8_t>& gif) {
        decoder.DecodeGIF(gif.data(), gif.size(), nullptr, 0, 30000, count, nullptr);
        // The zero fill gives bytes the decoder leaves alone, such as row padding, a known value.
        frame.assign(static_cast<std::size_t>(decoder.FrameStride()) * decoder.FrameHeight(), 0);
        std::int32_t seen = 0;
        // Stop index 0 ends the decode after the first image, so a good file gives 0 here.
        code =
            decoder.DecodeGIF(gif.data(), gif.size(), frame.data(), frame.size(), 0, seen, header);
    }
    // Index at (x, y) of the frame, y = 0 the top row (rows are stored bottom first).
    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        // In a frame 50 rows high, y = 0 reads stored row 49 and y = 49 reads stored row 0.
        return frame[static_cast<std::size_t>(decoder.FrameHeight() - 1 - y) *
                         decoder.FrameStride() +
                     x];
    }
};

// The value is 7 times the pixel's place plus its row number, modulo the palette size. Neighbours
// differ and each row is shifted, so swapped rows or columns show up. Ramp(7, 3, 16) starts its
// rows with 0, 2 and 4. The modulo must not exceed 256, or the byte cast would cut values.
std::vector<std::uint8_t> Ramp(std::int32_t width, std::int32_t height, int modulo) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] =
            static_cast<std::uint8_t>((i * 7 + i / static_cast<std::size_t>(width)) % modulo);
    }
    return indices;
}

TEST(GifDecoderTest, FrameSizeComesFromTheFirstImageNotTheScreen) {
    // The screen is deliberately larger than the image: taking the size from the screen descriptor
    // would give 320 x 200 instead of 100 x 50.
    GifLayout layout{.screenWidth = 320, .screenHeight = 200, .globalTable = Grey(256)};
    layout.images.push_back(GifImage{.width = 100, .height = 50, .indices = Ramp(100, 50, 256)});
    const Decoded d(MakeGif(layout));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.decoder.FrameWidth(), 100);
    EXPECT_EQ(d.decoder.FrameHeight(), 50);
    EXPECT_EQ(d.decoder.FrameStride(), 100u);
    const auto indices = Ramp(100, 50, 256);
    for (std::int32_t y = 0; y < 50; ++y) {
        for (std::int32_t x = 0; x < 100; ++x) {
            ASSERT_EQ(d.At(x, y), indices[static_cast<std::size_t>(y) * 100 + x]) << x << "," << y;
        }
    }
    // The header block: 40 bytes, 8 bits, 256 colours used, 1 important; grey entries.
    EXPECT_EQ(d.header[0], 40);
    EXPECT_EQ(d.header[4], 100);
    EXPECT_EQ(d.header[8], 50);
    EXPECT_EQ(d.header[14], 8);
    // The field is little-endian and starts at byte 32; 256 is 0x0100, so its second byte is the
    // one that holds 1.
    EXPECT_EQ(d.header[33], 1);  // 256 colours used
    EXPECT_EQ(d.header[36], 1);
    // Palette entries take four bytes each after the 40-byte header, so the first byte of entry 77
    // is at 40 + 308 = 348.
    EXPECT_EQ(d.header[40 + 4 * 77], 77);
}

TEST(GifDecoderTest, OddWidthsArePaddedAndRowsStoredBottomFirst) {
    GifLayout layout{.globalTable = Grey(16)};
    layout.images.push_back(
        GifImage{.width = 7, .height = 3, .indices = Ramp(7, 3, 16), .minimumCodeSize = 4});
    const Decoded d(MakeGif(layout));
    ASSERT_EQ(d.code, 0);
    // Rows are padded to a multiple of four bytes, so seven one-byte pixels take eight.
    EXPECT_EQ(d.decoder.FrameStride(), 8u);
    const auto indices = Ramp(7, 3, 16);
    EXPECT_EQ(d.frame[0], indices[14]);  // first stored byte: the bottom row's first pixel
    // Two stored rows of eight bytes come before the top row, which therefore starts at byte 16.
    EXPECT_EQ(d.frame[16], indices[0]);
    EXPECT_EQ(d.frame[7], 0);  // padding untouched
}

TEST(GifDecoderTest, InterlacedRowsComeInPassOrder) {
    // Row y of the stream holds value 10 + (its place in the stream).
    GifLayout layout{.globalTable = Grey(256)};
    GifImage image{.width = 3, .height = 16, .interlaced = true};
    // The four GIF passes for 16 rows: each eighth row from 0, each eighth from 4, each fourth
    // from 2, then the odd rows.
    const int order[16] = {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    image.indices.resize(48);
    for (int place = 0; place < 16; ++place) {
        for (int x = 0; x < 3; ++x) {
            // The picture is filled in display order, so the value goes to the row where it must
            // appear: row 8 comes second in the stream and holds 11.
            image.indices[static_cast<std::size_t>(order[place] * 3 + x)] =
                static_cast<std::uint8_t>(10 + place);
        }
    }
    layout.images.push_back(image);
    const Decoded d(MakeGif(layout));
    ASSERT_EQ(d.code, 0);
    for (int place = 0; place < 16; ++place) {
        EXPECT_EQ(d.At(1, order[place]), 10 + place) << "row " << order[place];
    }
}

TEST(GifDecoderTest, LaterImagesDrawOverThePreviousFramesPixels) {
    GifLayout layout{.globalTable = Grey(4)};
    // Three images on one 20 x 20 frame: a full ground of index 1, a 10 x 10 square of index 2 at
    // (5, 5), and a single pixel of index 3 at the top left corner. The comment block before the
    // second image must be skipped without being counted as a frame.
    layout.images.push_back(GifImage{.width = 20,
                                     .height = 20,
                                     .indices = std::vector<std::uint8_t>(400, 1),
                                     .minimumCodeSize = 2});
    layout.images.push_back(GifImage{.left = 5,
                                     .top = 5,
                                     .width = 10,
                                     .height = 10,
                                     .indices = std::vector<std::uint8_t>(100, 2),
                                     .minimumCodeSize = 2,
                                     .commentBefore = "between images"});
    layout.images.push_back(
        GifImage{.width = 1, .height = 1, .indices = {3}, .minimumCodeSize = 2});
    const auto gif = MakeGif(layout);
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(gif.data(), gif.size()), 0);
    ASSERT_EQ(dib.frameCount, 3);
    // Frames through the bitmap's frame selection.
    CDIBitmap& b = dib;
    // With the grey table, index n shows as n in each of the three colour bytes.
    const std::uint32_t expected[3] = {0x010101, 0x020202, 0x030303};
    // Each call draws into a new target, so nothing is carried over from an earlier check and the
    // pixel read comes from the selected frame alone. The drawing context is released before the
    // pixel is read.
    auto draw = [&](std::int32_t index, std::int32_t x, std::int32_t y) {
        CDIBitmap target;
        EXPECT_EQ(target.CreateBlank(20, 20, 32), 0);
        CDrawContext* into = target.AcquireDC();
        b.DrawTo(into, {0, 0, 20, 20}, {0, 0, 20, 20}, index);
        target.ReleaseDC();
        return target.PixelAt(x, y);
    };
    // The square spans columns and rows 5 to 14. Points 4 and 15 lie just outside and must still
    // show the first image, while 5 and 14 are its first and last covered places.
    EXPECT_EQ(draw(1, 4, 4), expected[0]);
    EXPECT_EQ(draw(1, 5, 5), expected[1]);
    EXPECT_EQ(draw(1, 14, 14), expected[1]);
    EXPECT_EQ(draw(1, 15, 14), expected[0]);
    // The third image covers just this one pixel; the rest of its frame comes from the two before
    // it.
    EXPECT_EQ(draw(2, 0, 0), expected[2]);
    EXPECT_EQ(draw(2, 6, 6), expected[1]);  // frame 2 keeps frame 1's square
}

TEST(GifDecoderTest, GlobalTableSizeIgnoresTheSortFlag) {
    // In the screen descriptor's packed byte the sort flag sits directly above the three size
    // bits. Eight entries are stored as size 2; reading the flag as a fourth bit would make it 10,
    // a table of 2048 entries.
    GifLayout layout{.globalTable = Grey(8), .sortFlag = true};
    layout.images.push_back(
        GifImage{.width = 2, .height = 1, .indices = {7, 3}, .minimumCodeSize = 3});
    const Decoded d(MakeGif(layout));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.At(0, 0), 7);
    // Entries are stored blue, green, red, so offset 2 is the red byte of entry 7.
    EXPECT_EQ(d.header[40 + 4 * 7 + 2], 7);
}

TEST(GifDecoderTest, LocalTablesReplaceTheGlobalOneForTheirFrame) {
    GifLayout layout{.globalTable = Grey(2)};
    // The local table holds two RGB entries, 9 8 7 and 6 5 4. Entry 1 of the global table would be
    // 1 1 1, so the header bytes show which table was used. The code size is 2 although two
    // colours need one bit, as GIF has no smaller one.
    layout.images.push_back(GifImage{.width = 1,
                                     .height = 1,
                                     .localTable = {9, 8, 7, 6, 5, 4},
                                     .indices = {1},
                                     .minimumCodeSize = 2});
    const Decoded d(MakeGif(layout));
    ASSERT_EQ(d.code, 0);
    EXPECT_EQ(d.header[40 + 4], 4);  // blue of entry 1
    EXPECT_EQ(d.header[40 + 6], 6);  // red
}

TEST(GifDecoderTest, CodesAndCountsOfFaultyFiles) {
    // The given code size goes to the first image, while the second stays decodable. A count of 1
    // therefore shows that the scan stopped at the first image, which is itself counted.
    auto valid = [](std::int32_t codeSize) {
        GifLayout layout{.globalTable = Grey(4)};
        layout.images.push_back(GifImage{
            .width = 2, .height = 2, .indices = {0, 1, 2, 3}, .minimumCodeSize = codeSize});
        layout.images.push_back(
            GifImage{.width = 2, .height = 2, .indices = {3, 2, 1, 0}, .minimumCodeSize = 2});
        return MakeGif(layout);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int32_t code;
        std::int32_t count;
    };
    auto cut = valid(2);
    cut.erase(cut.end() - 12, cut.end());  // inside the second image's data
    auto badExtension = valid(2);
    // Dropping the last byte takes off the file's end marker. The extension put in its place
    // announces nine bytes but has two, so the data runs out after both images were counted.
    badExtension.pop_back();
    badExtension.insert(badExtension.end(), {0x21, 0xF9, 0x09, 1, 2});
    // Code 1 goes with an unusable file start and count 0, code 2 with damaged image data, and
    // code 10 with a file that ends before the stop index. In tableCut, 0x87 announces 256
    // colours, which is 768 bytes, and three follow.
    std::vector<Case> cases = {
        {"codeSize1", valid(1), 2, 1},
        {"codeSize10", valid(10), 2, 1},
        {"codeSize9", valid(9), 10, 2},
        {"notGif", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, 1, 0},
        {"short", {'G', 'I', 'F'}, 1, 0},
        {"tableCut", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3}, 1, 0},
        {"dataCut", cut, 2, 2},
        {"extensionCut", badExtension, 10, 2},
    };
    for (const Case& c : cases) {
        CGifDecoder decoder;
        // The start value is no valid count, so the cases that expect 0 also prove that the
        // decoder writes the count when it fails.
        std::int32_t count = -1;
        EXPECT_EQ(
            decoder.DecodeGIF(c.bytes.data(), c.bytes.size(), nullptr, 0, 30000, count, nullptr),
            c.code)
            << c.name;
        EXPECT_EQ(count, c.count) << c.name;
    }
    CDIBitmap dib;
    // Entry 4 is the three-byte file; inserting or reordering cases above changes what is checked
    // here.
    EXPECT_EQ(dib.LoadImageBytes(cases[4].bytes.data(), cases[4].bytes.size()), 1);
}

TEST(GifDecoderTest, StopIndexEndsTheCount) {
    GifLayout layout{.globalTable = Grey(4)};
    for (int i = 0; i < 5; ++i) {
        layout.images.push_back(
            GifImage{.width = 1, .height = 1, .indices = {1}, .minimumCodeSize = 2});
    }
    const auto gif = MakeGif(layout);
    CGifDecoder decoder;
    std::int32_t count = 0;
    // The stop index counts from zero and is included: index 2 is reached after three images,
    // which gives code 0.
    EXPECT_EQ(decoder.DecodeGIF(gif.data(), gif.size(), nullptr, 0, 2, count, nullptr), 0);
    EXPECT_EQ(count, 3);
    // The same decoder scans again from the start of the file. With 30000 the five images run out
    // first, hence code 10, yet the count is complete.
    EXPECT_EQ(decoder.DecodeGIF(gif.data(), gif.size(), nullptr, 0, 30000, count, nullptr), 10);
    EXPECT_EQ(count, 5);
}

TEST(GifDecoderTest, CodesAfterAFullTableAreReadWithoutNewEntries) {
    // Noise fills the 4096-entry table quickly; the encoder then keeps sending 12-bit codes.
    const std::int32_t w = 300;
    const std::int32_t h = 200;
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(w) * h);
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps, so the fixed seed gives the same noise on each run. About one
    // value in six may be any byte, the others stay in 0 to 3; this mix of short repeats and rare
    // values keeps making new table entries.
    for (auto& v : noise) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>((seed >> 16) % 6 == 0 ? (seed >> 8) & 0xFF
                                                            : (seed >> 24) & 3);
    }
    // The encoder either keeps sending codes from the full table or clears it and starts again;
    // both streams must decode to the same pixels.
    for (const bool clearWhenFull : {false, true}) {
        GifLayout layout{.globalTable = Grey(256)};
        layout.images.push_back(
            GifImage{.width = w, .height = h, .indices = noise, .clearWhenFull = clearWhenFull});
        const Decoded d(MakeGif(layout));
        ASSERT_EQ(d.code, 0) << clearWhenFull;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                ASSERT_EQ(d.At(x, y), noise[static_cast<std::size_t>(y) * w + x]) << x << "," << y;
            }
        }
    }
}

TEST(GifDecoderTest, AnImageLeavingTheFrameEndsItsDecodingAndTheNextStillDecodes) {
    GifLayout layout{.globalTable = Grey(4)};
    layout.images.push_back(GifImage{.width = 4,
                                     .height = 4,
                                     .indices = std::vector<std::uint8_t>(16, 1),
                                     .minimumCodeSize = 2});
    // 3 wide at x 2: its third column lies outside the 4-wide frame.
    layout.images.push_back(GifImage{.left = 2,
                                     .top = 0,
                                     .width = 3,
                                     .height = 2,
                                     .indices = std::vector<std::uint8_t>(6, 2),
                                     .minimumCodeSize = 2});
    layout.images.push_back(GifImage{
        .left = 0, .top = 3, .width = 1, .height = 1, .indices = {3}, .minimumCodeSize = 2});
    // Kept in a variable for the whole test, since DecodeNextGIFFrame receives no file bytes of
    // its own.
    const auto gif = MakeGif(layout);
    CGifDecoder decoder;
    std::int32_t count = 0;
    // 16 bytes are the 4 x 4 frame with a stride of 4. The later calls reuse this buffer, so what
    // one image leaves behind is the ground for the next.
    std::vector<std::uint8_t> frame(16, 0);
    std::uint8_t header[kHeaderBlockSize] = {};
    ASSERT_EQ(
        decoder.DecodeGIF(gif.data(), gif.size(), frame.data(), frame.size(), 0, count, header), 0);
    EXPECT_EQ(decoder.DecodeNextGIFFrame(frame.data(), frame.size(), 1, header), 2);
    // Row 0 (stored last): columns 2 and 3 written, nothing wrapped into other rows.
    EXPECT_EQ(frame[12 + 1], 1);
    // The top row is stored last, from byte 12. The second image starts at column 2, so two of its
    // three columns fit.
    EXPECT_EQ(frame[12 + 2], 2);
    EXPECT_EQ(frame[12 + 3], 2);
    EXPECT_EQ(frame[8 + 0], 1);
    EXPECT_EQ(frame[8 + 2], 1);  // row 1 never reached
    // The failed image must not leave the decoder stuck: the stream position has to move on to the
    // third image.
    EXPECT_EQ(decoder.DecodeNextGIFFrame(frame.data(), frame.size(), 2, header), 0);
    // Row 3 is the bottom row and so is stored first, which puts pixel (0, 3) at byte 0.
    EXPECT_EQ(frame[0], 3);
}

TEST(GifDecoderTest, HugeFrameStoresAreRefusedBeforeAllocating) {
    // 30000 x 30000 first image: far beyond the frame store bound, with a few bytes of data.
    GifLayout layout{.globalTable = Grey(4)};
    // At one byte per pixel a single frame would take 900 million bytes, though the file itself is
    // tiny.
    layout.images.push_back(
        GifImage{.width = 30000, .height = 30000, .indices = {1, 2, 3}, .minimumCodeSize = 2});
    const auto gif = MakeGif(layout);
    CDIBitmap dib;
    // The refusal has its own code and leaves the bitmap unloaded.
    EXPECT_EQ(dib.LoadImageBytes(gif.data(), gif.size()), 555);
    EXPECT_FALSE(dib.IsLoaded());
}

}  // namespace
}  // namespace velmora::render
