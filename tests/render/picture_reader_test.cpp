// The decoder contract: a refused picture says why in one line, at the open when its header
// already shows it and at the frame when only the data do; an animation gives each of its frames.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_budget.h"
#include "render/picture_decoder.h"
#include "test_pictures.h"

namespace velmora::render {
namespace {

using testing::BmpLayout;
using testing::MakeBmp;

// Tests the picture decoder from small files made in memory, many of them valid files with one
// field or byte altered afterwards. The helpers build those bytes; the tests open them with
// OpenPicture, or with a codec's own open, and then ask the reader for frames by index. Both steps
// return either a value or a reason as text, and the refusal test checks which of the two steps
// fails and how its reason begins. Further tests cover a tight memory budget, frame indexes out of
// range, GIF frames asked for out of order, and codecs given another format's bytes.
void PutLe16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Offsets in a BMP file: the 14-byte file header, then the info header's fields.
constexpr std::size_t kPlanesAt = 26;
constexpr std::size_t kBitCountAt = 28;
// The compression field is four bytes wide, but PutLe16 changes just its lower two, which is
// enough for the small values used here.
constexpr std::size_t kCompressionAt = 30;

// Four pixels of 3 bytes make a 12-byte row, already a multiple of 4, so the rows carry no
// padding.
std::vector<std::uint8_t> Bmp4x4() {
    return MakeBmp(BmpLayout{.width = 4, .height = 4, .bitCount = 24});
}
std::vector<std::uint8_t> WithLe16(std::vector<std::uint8_t> bytes, std::size_t at,
                                   std::uint32_t v) {
    // The vector is taken by value, so the caller's bytes stay as they were. The offset is not
    // checked: both at and at + 1 must lie inside the file.
    PutLe16(bytes, at, v);
    return bytes;
}
// 4 x 4 pixels, 8 bits, run-length data that end after two rows without an end of picture.
std::vector<std::uint8_t> RleTwoOfFourRows() {
    return MakeBmp(BmpLayout{.width = 4,
                             .height = 4,
                             .bitCount = 8,
                             .compression = 1,
                             .coloursUsed = 2,
                             .tableEntries = 2},
                   {4, 1, 0, 0, 4, 0, 0, 0});
}
std::vector<std::uint8_t> GifWithCodeSize(std::uint8_t codeSize) {
    // Four colours of 3 bytes give the 12-byte table that the offset below relies on; another
    // table size would move the code size byte.
    testing::GifLayout layout{.globalTable = {0, 0, 0, 255, 255, 255, 9, 9, 9, 7, 7, 7}};
    layout.images.push_back(
        testing::GifImage{.width = 4, .height = 2, .indices = {1, 2, 3, 0, 1, 2, 3, 0}});
    auto gif = testing::MakeGif(layout);
    // The code size byte follows the 13-byte header, the 12-byte table and the 10-byte
    // descriptor.
    gif[13 + 12 + 10] = codeSize;
    return gif;
}
// The pixels are scattered values that compress poorly, so most of the file is picture data.
// Cutting it in half then leaves the header whole: the open succeeds and the damage shows only
// when the frame is decoded.
std::vector<std::uint8_t> JpegHalf() {
    std::vector<std::uint32_t> pixels(64 * 64);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    }
    auto jpeg = testing::MakeJpeg(64, 64, pixels);
    jpeg.resize(jpeg.size() / 2);
    return jpeg;
}
std::vector<std::uint8_t> Text(const char* text) {
    // The terminating zero is left out, so the decoder sees just the characters.
    return std::vector<std::uint8_t>(text, text + std::strlen(text));
}

// The step that must refuse the picture: kOpen when OpenPicture itself fails, kFrame when it gives
// a reader whose Frame(0) fails.
enum class Stage { kOpen, kFrame };

struct Refused {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Stage stage;
    std::string reason;  // the start of the reason
};

TEST(PictureReaderTest, ARefusedPictureSaysWhyWhereItIsFirstSeen) {
    // The run-length picture appears twice: as made, its header is acceptable and it fails at the
    // frame, but with its depth patched to 4 bits the header alone contradicts the compression and
    // it fails at the open.
    const Refused cases[] = {
        {"empty", {}, Stage::kOpen, "no picture data"},
        {"unknownFormat", Text("hello, world"), Stage::kOpen,
         "not a picture of a known format (BMP, JPEG, PNG or GIF)"},
        {"bmpTwoPlanes", WithLe16(Bmp4x4(), kPlanesAt, 2), Stage::kOpen,
         "the BMP's plane count is 2, not 1"},
        {"bmpSevenBits", WithLe16(Bmp4x4(), kBitCountAt, 7), Stage::kOpen,
         "the BMP's 7 bits per pixel are not known"},
        {"bmpCompression9", WithLe16(Bmp4x4(), kCompressionAt, 9), Stage::kOpen,
         "the BMP's compression 9 is not known"},
        {"bmpNoWidth", MakeBmp(BmpLayout{.width = 0, .height = 4, .bitCount = 24}), Stage::kOpen,
         "the BMP has no pixels (0 x 4)"},
        {"bmpRowMissing",
         [] {
             auto b = Bmp4x4();
             // Removes exactly one 12-byte row, so the header still promises four rows where three
             // are left.
             b.resize(b.size() - 12);
             return b;
         }(),
         Stage::kOpen, "the BMP's pixel rows are cut short"},
        {"bmpRunsStopEarly", RleTwoOfFourRows(), Stage::kFrame,
         "the BMP's run-length data stop before the last row"},
        {"bmpRunsOfTheWrongDepth", WithLe16(RleTwoOfFourRows(), kBitCountAt, 4), Stage::kOpen,
         "the BMP's run-length data need bottom-up rows of 8 bits"},
        {"gifFirstImageDamaged", GifWithCodeSize(1), Stage::kOpen,
         "the GIF's first image is damaged"},
        {"jpegHalf", JpegHalf(), Stage::kFrame, "the JPEG is damaged: "},
    };
    for (const Refused& c : cases) {
        auto opened = OpenPicture(c.bytes.data(), c.bytes.size());
        std::string reason;
        if (opened) {
            // A mismatch of the stage is reported without stopping, so the reason is still fetched
            // and compared below.
            EXPECT_EQ(c.stage, Stage::kFrame) << c.name << ": opened";
            auto frame = opened.value()->Frame(0);
            ASSERT_FALSE(frame) << c.name;
            reason = frame.error();
        } else {
            EXPECT_EQ(c.stage, Stage::kOpen) << c.name << ": " << opened.error();
            reason = opened.error();
        }
        // Only the beginning is compared, which leaves open what follows "the JPEG is damaged: ".
        // A reason shorter than the expected start fails too.
        EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.name << ": " << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name << ": one line";
    }
}

TEST(PictureReaderTest, ABudgetThatRefusesThePixelsIsNamed) {
    const std::vector<std::uint8_t> bmp = Bmp4x4();
    // Decoded pixels take 4 bytes each even though the file stores 3, so 4 x 4 pixels need 64
    // bytes and the limit of 63 is one short.
    base::MemoryBudget tight(4 * 4 * 4 - 1);
    auto decoded = DecodePicture(bmp.data(), bmp.size(), &tight);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), "the memory budget refuses the BMP's pixels");
    // The failed decode must leave nothing reserved.
    EXPECT_EQ(tight.Used(), 0u);
}

TEST(PictureReaderTest, AStillPictureHasOneFrame) {
    const std::vector<std::uint8_t> pictures[] = {
        Bmp4x4(), testing::MakeJpeg(8, 8, std::vector<std::uint32_t>(64, 0x808080u)),
        testing::MakePng(3, 2, std::vector<std::uint32_t>(6, 0xFF102030u))};
    // Runs parallel to the pictures above: the same index must name the format of the same sample.
    const PictureFormat formats[] = {PictureFormat::kBmp, PictureFormat::kJpeg,
                                     PictureFormat::kPng};
    for (std::size_t i = 0; i < 3; ++i) {
        auto opened = OpenPicture(pictures[i].data(), pictures[i].size());
        ASSERT_TRUE(opened) << PictureFormatName(formats[i]) << ": " << opened.error();
        PictureReader& reader = *opened.value();
        EXPECT_EQ(reader.Format(), formats[i]);
        EXPECT_EQ(reader.FrameCount(), 1);
        EXPECT_TRUE(reader.Frame(0)) << PictureFormatName(formats[i]);
        // Frames count from 0, so index 1 is already past the end. The request after it shows that
        // a refused index leaves the reader usable.
        EXPECT_FALSE(reader.Frame(1)) << PictureFormatName(formats[i]);
        EXPECT_TRUE(reader.Frame(0)) << "asked again";
    }
}

// Three images over a 4 x 2 frame: the first fills it with colour 1, the second covers only
// its left half with colour 2, the third only its right half with colour 3. Each frame is the
// images so far drawn over each other.
TEST(PictureReaderTest, AGifGivesEachFrameDrawnOverTheOnesBefore) {
    // The same four colours as the layout's global table, written as 0xRRGGBB to match the decoded
    // pixels. Colour 0 is never expected, so a pixel that no image covered would show up as black.
    const std::uint32_t table[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    testing::GifLayout layout{.globalTable = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}};
    layout.images.push_back(testing::GifImage{
        .width = 4, .height = 2, .indices = std::vector<std::uint8_t>(8, 1), .minimumCodeSize = 2});
    layout.images.push_back(testing::GifImage{.left = 0,
                                              .width = 2,
                                              .height = 2,
                                              .indices = std::vector<std::uint8_t>(4, 2),
                                              .minimumCodeSize = 2});
    // Starts at column 2 and leaves columns 0 and 1 alone, where the second image must remain
    // visible.
    layout.images.push_back(testing::GifImage{.left = 2,
                                              .width = 2,
                                              .height = 2,
                                              .indices = std::vector<std::uint8_t>(4, 3),
                                              .minimumCodeSize = 2});
    const auto gif = testing::MakeGif(layout);
    auto opened = OpenPicture(gif.data(), gif.size());
    ASSERT_TRUE(opened) << opened.error();
    PictureReader& reader = *opened.value();
    EXPECT_EQ(reader.Format(), PictureFormat::kGif);
    ASSERT_EQ(reader.FrameCount(), 3);
    // The colour of column x in frame f: the last image up to f that covers x.
    auto expected = [&](int frame, int x) {
        // The latest image is tried first. In frame 2, column 3 gives colour 3 and column 0 falls
        // through to colour 2; in frame 1, column 3 still has colour 1 from the first image.
        if (frame >= 2 && x >= 2) {
            return table[3];
        }
        if (frame >= 1 && x < 2) {
            return table[2];
        }
        return table[1];
    };
    // In order, then backwards (the decoder starts again), then one frame on its own.
    for (int frame : {0, 1, 2, 1, 0, 2}) {
        // The last step goes from 0 straight to 2: the left half must still show colour 2, so the
        // skipped frame 1 has to be drawn on the way.
        auto decoded = reader.Frame(frame);
        ASSERT_TRUE(decoded) << frame << ": " << decoded.error();
        // The size is asserted before the loops because they index the pixels with a fixed width
        // of 4.
        ASSERT_EQ(decoded->width, 4);
        ASSERT_EQ(decoded->height, 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(decoded->pixels[static_cast<std::size_t>(y * 4 + x)], expected(frame, x))
                    << "frame " << frame << " at " << x << ", " << y;
            }
        }
    }
    // With three frames the valid indexes are 0 to 2; the one just past them and a negative one
    // are refused.
    EXPECT_FALSE(reader.Frame(3));
    EXPECT_FALSE(reader.Frame(-1));
}

TEST(PictureReaderTest, EveryCodecKnowsItsOwnBytesOnly) {
    const std::vector<std::uint8_t> samples[] = {
        Bmp4x4(), testing::MakeJpeg(8, 8, std::vector<std::uint32_t>(64, 0x808080u)),
        testing::MakePng(3, 2, std::vector<std::uint32_t>(6, 0xFF102030u)), GifWithCodeSize(8)};
    const PictureFormat formats[] = {PictureFormat::kBmp, PictureFormat::kJpeg, PictureFormat::kPng,
                                     PictureFormat::kGif};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(SniffPictureFormat(samples[i].data(), samples[i].size()), formats[i]);
        for (const PictureCodec& codec : PictureCodecs()) {
            // Each sample is offered to every codec, and just the codec of the sample's own format
            // may accept it.
            const bool own = codec.format == formats[i];
            EXPECT_EQ(codec.sniff(samples[i].data(), samples[i].size()), own)
                << PictureFormatName(codec.format) << " on " << PictureFormatName(formats[i]);
            // Calls the codec's open directly, without asking its sniff first, so a codec must
            // refuse foreign bytes by itself. No budget is given.
            auto opened = codec.open(samples[i].data(), samples[i].size(), nullptr);
            EXPECT_EQ(opened.has_value(), own)
                << PictureFormatName(codec.format) << " on " << PictureFormatName(formats[i]);
            if (!opened) {
                // A refusal has to carry a reason here as well, though its wording is left to the
                // codec.
                EXPECT_FALSE(opened.error().empty());
            }
        }
    }
}

}  // namespace
}  // namespace velmora::render
