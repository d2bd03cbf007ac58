// A JPEG with an Exif orientation shows as the camera meant it: the same pixels as without the
// tag, mirrored and turned by the tag's value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory_budget.h"
#include "render/picture_decoder.h"
#include "test_pictures.h"

namespace velmora::render {
namespace {

// Checks how the decoder applies an Exif orientation by comparing it with a small model built
// here. A plain JPEG is encoded, WithOrientation splices a tag into a copy of its bytes, and the
// picture decoded from that copy must equal what AsTheTagAsks makes of the plain JPEG's own
// decoded pixels. The model needs just two moves, a left-right mirroring followed by clockwise
// quarter turns, on pixels stored row after row. A second test decodes tagged copies under a
// memory budget and checks whether they decode, what stays reserved and how high the reservation
// rose.
struct Image {
    std::int64_t w = 0;
    std::int64_t h = 0;
    std::vector<std::uint32_t> p;
    std::uint32_t At(std::int64_t x, std::int64_t y) const {
        // Nothing is checked here: x must be below w and y below h. In a 24 x 16 image, (3, 2) is
        // element 2 * 24 + 3 = 51.
        return p[static_cast<std::size_t>(y * w + x)];
    }
};

Image MirrorLeftRight(const Image& in) {
    Image out{in.w, in.h, std::vector<std::uint32_t>(in.p.size())};
    for (std::int64_t y = 0; y < in.h; ++y) {
        for (std::int64_t x = 0; x < in.w; ++x) {
            // Reads from the untouched input, so no pixel is overwritten before it is used: with a
            // width of 24, column 0 takes column 23.
            out.p[static_cast<std::size_t>(y * in.w + x)] = in.At(in.w - 1 - x, y);
        }
    }
    return out;
}

// A quarter turn clockwise: the left column becomes the top row.
Image TurnClockwise(const Image& in) {
    // Width and height change places: 24 x 16 becomes 16 x 24.
    Image out{in.h, in.w, std::vector<std::uint32_t>(in.p.size())};
    for (std::int64_t y = 0; y < out.h; ++y) {
        for (std::int64_t x = 0; x < out.w; ++x) {
            // For a 24 x 16 input, the output's (0, 0) comes from (0, 15), the bottom left corner,
            // and its (15, 0) from (0, 0), the top left one.
            out.p[static_cast<std::size_t>(y * out.w + x)] = in.At(y, in.h - 1 - x);
        }
    }
    return out;
}

// The Exif meanings: 2 mirrored, 3 turned 180 degrees, 4 mirrored top to bottom, 5 mirrored and
// turned 270 degrees clockwise, 6 turned 90 degrees, 7 mirrored and turned 90, 8 turned 270.
Image AsTheTagAsks(Image image, int orientation) {
    // Both tables are indexed by the tag's value itself, so entry 0 is only a filler and the
    // caller must stay within 1 to 8.
    const int mirrored[9] = {0, 0, 1, 0, 1, 1, 0, 1, 0};
    const int turns[9] = {0, 0, 0, 2, 2, 3, 1, 1, 3};
    // The mirroring has to come before the turns: done after a quarter turn, it would exchange the
    // results of 5 and 7. For 4, mirroring and two turns together flip the image top to bottom.
    if (mirrored[orientation]) {
        image = MirrorLeftRight(image);
    }
    for (int i = 0; i < turns[orientation]; ++i) {
        image = TurnClockwise(image);
    }
    return image;
}

// An Exif segment holding one orientation entry, in either byte order.
std::vector<std::uint8_t> WithOrientation(std::vector<std::uint8_t> jpeg, int orientation,
                                          bool bigEndian) {
    auto u16 = [&](std::uint32_t v) {
        return bigEndian ? std::vector<std::uint8_t>{static_cast<std::uint8_t>(v >> 8),
                                                     static_cast<std::uint8_t>(v)}
                         : std::vector<std::uint8_t>{static_cast<std::uint8_t>(v),
                                                     static_cast<std::uint8_t>(v >> 8)};
    };
    // The TIFF block opens with its byte order, II for little-endian and MM for big-endian; the
    // numbers after it must follow that order.
    std::vector<std::uint8_t> tiff = {static_cast<std::uint8_t>(bigEndian ? 'M' : 'I'),
                                      static_cast<std::uint8_t>(bigEndian ? 'M' : 'I')};
    auto put = [&](const std::vector<std::uint8_t>& bytes) {
        tiff.insert(tiff.end(), bytes.begin(), bytes.end());
    };
    put(u16(42));
    // Offset of the entry list, counted from the start of the TIFF block: the list follows
    // directly after these 8 header bytes.
    put(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 8} : std::vector<std::uint8_t>{8, 0, 0, 0});
    put(u16(2));  // two entries: an unrelated one first
    put(u16(0x010F));
    put(u16(2));
    put(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 4} : std::vector<std::uint8_t>{4, 0, 0, 0});
    // Four bytes of text fit in the entry's value field, so they stand there directly instead of
    // an offset to them.
    put({'C', 'a', 'm', 0});
    // Entries are sorted by tag, so 0x0112 comes after 0x010F. A reader has to step over the first
    // entry to find it.
    put(u16(0x0112));
    put(u16(3));
    put(bigEndian ? std::vector<std::uint8_t>{0, 0, 0, 1} : std::vector<std::uint8_t>{1, 0, 0, 0});
    put(u16(static_cast<std::uint32_t>(orientation)));
    // A 16-bit value takes the first half of the 4-byte value field in either byte order; these
    // two bytes fill the rest.
    put({0, 0});
    put({0, 0, 0, 0});
    std::vector<std::uint8_t> segment = {0xFF, 0xE1};
    // The length counts its own 2 bytes and the 6 of the Exif signature, but not the marker: 2 + 6
    // + 38 = 46. JPEG lengths are big-endian whatever the TIFF block uses.
    const std::size_t length = 2 + 6 + tiff.size();
    segment.push_back(static_cast<std::uint8_t>(length >> 8));
    segment.push_back(static_cast<std::uint8_t>(length));
    // The explicit size of 6 keeps the two zero bytes, at which a plain C string would end.
    for (char c : std::string("Exif\0\0", 6)) {
        segment.push_back(static_cast<std::uint8_t>(c));
    }
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // Goes in right behind the 2-byte start-of-image marker, which must stay first in the file.
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

TEST(JpegOrientationTest, EveryOrientationTurnsAndMirrorsAsTheTagAsks) {
    constexpr int kW = 24;
    constexpr int kH = 16;
    std::vector<std::uint32_t> pixels(kW * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Red grows with x and green with y, so that a wrong turn or mirroring moves colours
            // visibly; the unequal sides also reveal exchanged dimensions.
            pixels[static_cast<std::size_t>(y * kW + x)] =
                static_cast<std::uint32_t>(x * 10) << 16 | static_cast<std::uint32_t>(y * 15) << 8;
        }
    }
    const std::vector<std::uint8_t> plain = testing::MakeJpeg(kW, kH, pixels);
    auto decodedBase = DecodePicture(plain.data(), plain.size());
    ASSERT_TRUE(decodedBase) << decodedBase.error();
    const DecodedPicture& base = decodedBase.value();
    // JPEG is lossy, so the reference is the decoded plain file and not the pixels that went into
    // the encoder.
    const Image stored{base.width, base.height,
                       std::vector<std::uint32_t>(base.pixels.begin(), base.pixels.end())};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            const auto jpeg = WithOrientation(plain, orientation, bigEndian);
            auto decoded = DecodePicture(jpeg.data(), jpeg.size());
            ASSERT_TRUE(decoded) << orientation;
            const DecodedPicture& picture = decoded.value();
            const Image want = AsTheTagAsks(stored, orientation);
            // The sizes are asserted first because the comparison below walks the picture's pixels
            // by the expected count.
            ASSERT_EQ(picture.width, want.w) << orientation;
            ASSERT_EQ(picture.height, want.h) << orientation;
            EXPECT_TRUE(std::equal(want.p.begin(), want.p.end(), picture.pixels.begin()))
                << "orientation " << orientation << (bigEndian ? " big-endian" : "");
        }
    }
    // Values outside 1 ... 8 are damage and leave the picture as stored.
    for (int orientation : {0, 9, 0xFFFF}) {
        // AsTheTagAsks has no table entries for these values, so the result is compared with the
        // stored pixels directly.
        const auto jpeg = WithOrientation(plain, orientation, false);
        auto decoded = DecodePicture(jpeg.data(), jpeg.size());
        ASSERT_TRUE(decoded);
        const DecodedPicture& picture = decoded.value();
        EXPECT_EQ(picture.width, kW) << orientation;
        EXPECT_TRUE(std::equal(stored.p.begin(), stored.p.end(), picture.pixels.begin()));
    }
}

// A quarter turn needs a second store, which the budget is asked for before it is allocated and
// which then takes the first one's place; mirrorings and the half turn move the pixels in place.
TEST(JpegOrientationTest, TheTurnedCopyIsReservedFromTheBudget) {
    constexpr int kW = 24;
    constexpr int kH = 16;
    const std::vector<std::uint8_t> plain =
        testing::MakeJpeg(kW, kH, std::vector<std::uint32_t>(kW * kH, 0x406080u));
    // 24 * 16 pixels of 4 bytes are 1536 bytes.
    const std::uint64_t pixelBytes = std::uint64_t{kW} * kH * 4;
    struct Case {
        int orientation;
        std::uint64_t limit;
        bool decodes;
        std::uint64_t peak;
    };
    // With 1536 bytes, 2 to 4 succeed while 5 and 6 fail. A quarter turn needs 3072 at its peak,
    // and 3071 is already refused; the peak then stays at 1536, since a refused reservation does
    // not count.
    const Case cases[] = {
        {2, pixelBytes, true, pixelBytes},          {3, pixelBytes, true, pixelBytes},
        {4, pixelBytes, true, pixelBytes},          {5, pixelBytes, false, pixelBytes},
        {6, pixelBytes, false, pixelBytes},         {6, 2 * pixelBytes, true, 2 * pixelBytes},
        {8, 2 * pixelBytes - 1, false, pixelBytes}, {8, 2 * pixelBytes, true, 2 * pixelBytes},
    };
    for (const Case& c : cases) {
        const auto jpeg = WithOrientation(plain, c.orientation, false);
        base::MemoryBudget budget(c.limit);
        {
            // The budget is declared outside this block so that it outlives the picture; leaving
            // the block destroys the picture, which must give its bytes back.
            auto decoded = DecodePicture(jpeg.data(), jpeg.size(), &budget);
            EXPECT_EQ(decoded.has_value(), c.decodes) << c.orientation << " within " << c.limit;
            EXPECT_EQ(budget.Used(), c.decodes ? pixelBytes : 0u)
                << c.orientation << ": only the picture given out is held";
        }
        EXPECT_EQ(budget.Used(), 0u);
        EXPECT_EQ(budget.Peak(), c.peak) << c.orientation << " within " << c.limit;
    }
}

}  // namespace
}  // namespace velmora::render
