// A picture costs what its bytes can hold: tiny files that declare 16384 x 16384 pixels are
// refused before their pixels are allocated, cut-short files fail, and the memory budget sees
// every picture's bytes.
//
// Allocation is observed from outside the decoder: each bomb is decoded in a child process whose
// address space is capped a little above what it already uses, with a new-handler that exits
// with its own code. A decoder that asks for the declared pixels (1 GiB and more) meets the cap
// and the handler, whatever it would have done with the failure afterwards; one that refuses up
// front exits normally. The cap sees every allocation (ours and the libraries'), which a hook on
// one container would not.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <ostream>
#include <string>

#include "base/memory_budget.h"
#include "render/dib_bitmap.h"
#include "render/picture_decoder.h"
#include "render/surface.h"
#include "test_pictures.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif

namespace velmora::render {
namespace {

constexpr std::uint32_t kBombSide = 16384;
constexpr int kAskedTooMuch = 3;
constexpr int kDecoded = 4;
// Room above the child's present address space for an honest decode of a small picture.
constexpr std::uint64_t kHeadroom = std::uint64_t{96} << 20;

void PutLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
void PutBe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
    }
}

// A 24-bit BMP of one pixel (58 bytes) whose header claims kBombSide x kBombSide.
std::vector<std::uint8_t> BmpBomb() {
    auto bmp = testing::MakeBmp(testing::BmpLayout{.width = 1, .height = 1, .bitCount = 24});
    PutLe32(bmp, 18, kBombSide);
    PutLe32(bmp, 22, kBombSide);
    return bmp;
}

// An 8-bit run-length BMP of two colours whose data are one end-of-picture (64 bytes).
std::vector<std::uint8_t> RleBomb() {
    return testing::MakeBmp(testing::BmpLayout{.width = static_cast<std::int32_t>(kBombSide),
                                               .height = static_cast<std::int32_t>(kBombSide),
                                               .bitCount = 8,
                                               .compression = 1,
                                               .coloursUsed = 2,
                                               .tableEntries = 2},
                            {0, 1});
}

// A PNG of one pixel whose header (with its checksum mended) claims kBombSide x kBombSide.
std::vector<std::uint8_t> PngBomb() {
    auto png = testing::MakePng(1, 1, {0xFF102030u});
    PutBe(png, 16, kBombSide, 4);
    PutBe(png, 20, kBombSide, 4);
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    PutBe(png, 29, crc, 4);
    return png;
}

// A JPEG of one 8 x 8 block whose frame header claims kBombSide x kBombSide.
std::vector<std::uint8_t> JpegBomb() {
    auto jpeg = testing::MakeJpeg(8, 8, std::vector<std::uint32_t>(64, 0x808080u));
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            PutBe(jpeg, i + 5, kBombSide, 2);
            PutBe(jpeg, i + 7, kBombSide, 2);
            break;
        }
    }
    return jpeg;
}

// An arithmetic-coded JPEG of 16 x 16 noise whose frame header claims kBombSide x kBombSide, cut
// before its end. Arithmetic coding has no floor of bits per block, so the claim cannot be refused
// up front: only the rows the data reach may be paid for.
std::vector<std::uint8_t> ArithmeticJpegBomb() {
    std::vector<std::uint32_t> noise(16 * 16);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFFu;
    }
    auto jpeg = testing::MakeJpeg(16, 16, noise, 90, true);
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC9) {  // the arithmetic-coded frame header
            PutBe(jpeg, i + 5, kBombSide, 2);
            PutBe(jpeg, i + 7, kBombSide, 2);
            jpeg.resize(jpeg.size() - 2);  // no end of picture: the data simply stop
            return jpeg;
        }
    }
    return {};
}

// A GIF whose one image claims kBombSide x kBombSide over a few codes.
std::vector<std::uint8_t> GifBomb() {
    testing::GifLayout layout{.globalTable = {0, 0, 0, 255, 255, 255, 9, 9, 9, 7, 7, 7}};
    layout.images.push_back(testing::GifImage{.width = static_cast<std::int32_t>(kBombSide),
                                              .height = static_cast<std::int32_t>(kBombSide),
                                              .indices = {1},
                                              .minimumCodeSize = 2});
    return testing::MakeGif(layout);
}

std::uint64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void ExitAskedTooMuch() {
    std::_Exit(kAskedTooMuch);
}

// Runs the load in a capped child: exit 0 = refused without asking for the declared pixels,
// kDecoded = accepted, kAskedTooMuch = an allocation met the cap.
void RunCapped(const std::function<bool()>& load) {
    const rlimit cap{AddressSpaceInUse() + kHeadroom, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &cap);
    std::set_new_handler(ExitAskedTooMuch);
    std::_Exit(load() ? kDecoded : 0);
}

struct Bomb {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};
// Parameterised test names print the case's name, not the object's bytes.
inline void PrintTo(const Bomb& value, std::ostream* out) {
    *out << value.name;
}

class DecoderBombTest : public ::testing::TestWithParam<Bomb> {};

TEST_P(DecoderBombTest, IsRefusedWithoutAskingForItsDeclaredPixels) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    const std::vector<std::uint8_t> bytes = GetParam().make();
    ASSERT_LT(bytes.size(), 1024u) << "a bomb is a small file";
    EXPECT_EXIT(RunCapped([&] { return DecodePicture(bytes.data(), bytes.size()).has_value(); }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunCapped([&] {
                    CSurface surface;
                    return surface.LoadPictureBytes(bytes.data(), bytes.size(), 32) == 0;
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunCapped([&] {
                    CDIBitmap dib;
                    return dib.LoadImageBytes(bytes.data(), bytes.size()) == 0;
                }),
                ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, DecoderBombTest,
                         ::testing::Values(Bomb{"bmp", BmpBomb}, Bomb{"rle8", RleBomb},
                                           Bomb{"png", PngBomb}, Bomb{"jpeg", JpegBomb},
                                           Bomb{"jpegArithmetic", ArithmeticJpegBomb},
                                           Bomb{"gif", GifBomb}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecoderBombTest, TheCapSeesAnAllocationOfTheDeclaredSize) {
#ifdef VELMORA_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    // What the decoders asked for before: width x height 32-bit pixels.
    EXPECT_EXIT(RunCapped([] {
                    PixelStore pixels(std::size_t{kBombSide} * kBombSide);
                    return !pixels.empty();
                }),
                ::testing::ExitedWithCode(kAskedTooMuch), "");
}

TEST(DecoderBombTest, AnArithmeticJpegReservesOnlyTheRowsItsDataReach) {
    const std::vector<std::uint8_t> bytes = ArithmeticJpegBomb();
    ASSERT_FALSE(bytes.empty()) << "the encoder wrote no arithmetic-coded frame";
    // Room for every declared pixel, so that only the decoder decides what is taken.
    base::MemoryBudget budget(std::uint64_t{kBombSide} * kBombSide * 4 * 2);
    EXPECT_FALSE(DecodePicture(bytes.data(), bytes.size(), &budget));
    EXPECT_EQ(budget.Used(), 0u);
    // The data of one 16 x 16 block of pixels end inside the first band of 16 rows; the pixels
    // grow by at least 16 rows at a time and by doubling, so no more than two bands are ever held.
    const std::uint64_t band = std::uint64_t{16} * kBombSide * 4;
    EXPECT_GT(budget.Peak(), 0u) << "rows were decoded before the data stopped";
    EXPECT_LE(budget.Peak(), 2 * band);
}

// Pixels of a w x h test picture: a gradient, so a wrong row shows.
std::vector<std::uint32_t> Gradient(int w, int h) {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint32_t>((x * 7) << 16 | (y * 5) << 8 | ((x + y) & 0xFF));
        }
    }
    return p;
}

struct Truncation {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    std::size_t (*keep)(std::size_t whole);  // bytes kept of the whole file
    bool decodes;
};
// Parameterised test names print the case's name, not the object's bytes.
inline void PrintTo(const Truncation& value, std::ostream* out) {
    *out << value.name;
}

std::vector<std::uint8_t> Bmp24() {
    return testing::MakeBmp(testing::BmpLayout{.width = 5, .height = 4, .bitCount = 24});
}
// 5 x 4 pixels, 8 bits: each row "5 pixels of colour r", end of line; end of picture.
std::vector<std::uint8_t> Rle8() {
    std::vector<std::uint8_t> data;
    for (std::uint8_t row = 0; row < 4; ++row) {
        data.insert(data.end(), {5, row, 0, 0});
    }
    data.insert(data.end(), {0, 1});
    return testing::MakeBmp(testing::BmpLayout{.width = 5,
                                               .height = 4,
                                               .bitCount = 8,
                                               .compression = 1,
                                               .coloursUsed = 4,
                                               .tableEntries = 4},
                            data);
}
std::vector<std::uint8_t> Jpeg64() {
    return testing::MakeJpeg(64, 64, Gradient(64, 64));
}
std::vector<std::uint8_t> Png64() {
    return testing::MakePng(64, 64, Gradient(64, 64));
}

class TruncationTest : public ::testing::TestWithParam<Truncation> {};

TEST_P(TruncationTest, ACutFileFailsAndAWholeOneDecodes) {
    const Truncation& t = GetParam();
    std::vector<std::uint8_t> bytes = t.make();
    const std::size_t whole = bytes.size();
    bytes.resize(t.keep(whole));
    auto decoded = DecodePicture(bytes.data(), bytes.size());
    EXPECT_EQ(decoded.has_value(), t.decodes)
        << t.name << ": " << bytes.size() << " of " << whole << " bytes";
    EXPECT_EQ(!decoded || decoded->pixels.empty(), !t.decodes);
}

// 24-bit rows of 5 pixels are 15 bytes and one of padding; the run-length picture is four rows
// of 4 bytes and a 2-byte end, after a 16-byte colour table.
INSTANTIATE_TEST_SUITE_P(
    Formats, TruncationTest,
    ::testing::Values(
        Truncation{"bmpWhole", Bmp24, [](std::size_t w) { return w; }, true},
        Truncation{"bmpLastPaddingMissing", Bmp24, [](std::size_t w) { return w - 1; }, true},
        Truncation{"bmpLastPixelMissing", Bmp24, [](std::size_t w) { return w - 2; }, false},
        Truncation{"bmpRowMissing", Bmp24, [](std::size_t w) { return w - 16; }, false},
        Truncation{"rleWhole", Rle8, [](std::size_t w) { return w; }, true},
        // Without its end of picture the data still reached the last row.
        Truncation{"rleNoEnd", Rle8, [](std::size_t w) { return w - 2; }, true},
        // The data stop inside the third of four rows, before the last row is reached.
        Truncation{"rleInTheThirdRow", Rle8, [](std::size_t w) { return w - 8; }, false},
        Truncation{"jpegWhole", Jpeg64, [](std::size_t w) { return w; }, true},
        Truncation{"jpegHalf", Jpeg64, [](std::size_t w) { return w / 2; }, false},
        Truncation{"jpegLastBytes", Jpeg64, [](std::size_t w) { return w - 40; }, false},
        Truncation{"pngWhole", Png64, [](std::size_t w) { return w; }, true},
        Truncation{"pngHalf", Png64, [](std::size_t w) { return w / 2; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifFailureTest, AFileWhoseEveryImageFailsIsNoPicture) {
    // The one image's code size is 1, which no GIF may have.
    testing::GifLayout bad{.globalTable = {0, 0, 0, 255, 255, 255, 9, 9, 9, 7, 7, 7}};
    bad.images.push_back(
        testing::GifImage{.width = 4, .height = 2, .indices = {1, 2, 3, 0, 1, 2, 3, 0}});
    std::vector<std::uint8_t> gif = testing::MakeGif(bad);
    // The code size byte follows the 13-byte header, the 12-byte table and the 10-byte
    // descriptor.
    ASSERT_EQ(gif[13 + 12 + 10], 8);
    gif[13 + 12 + 10] = 1;
    CDIBitmap dib;
    EXPECT_EQ(dib.LoadImageBytes(gif.data(), gif.size()), dib_result::kNotMade);
    EXPECT_FALSE(dib.IsLoaded());
    EXPECT_FALSE(DecodePicture(gif.data(), gif.size()));
    CSurface surface;
    EXPECT_EQ(surface.LoadPictureBytes(gif.data(), gif.size(), 32),
              surface_result::kPictureUnreadable);

    // The same file with a good image: one frame.
    const std::vector<std::uint8_t> good = testing::MakeGif(bad);
    EXPECT_EQ(dib.LoadImageBytes(good.data(), good.size()), dib_result::kDone);
    EXPECT_EQ(dib.frameCount, 1);
}

TEST(GifFailureTest, BrokenCorpusFilesAreRefused) {
    const std::filesystem::path folder = std::filesystem::path(VELMORA_CORPORA_DIR) / "gif" / "b";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "no corpora beside the clone (" << folder << "): not checked";
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        CDIBitmap dib;
        EXPECT_NE(dib.LoadImageBytes(bytes.data(), bytes.size()), dib_result::kDone)
            << entry.path();
        CSurface surface;
        EXPECT_NE(surface.LoadPictureFile(entry.path().string(), 32), surface_result::kDone)
            << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0u);
}

struct Budgeted {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    std::int32_t width;
    std::int32_t height;
};
// Parameterised test names print the case's name, not the object's bytes.
inline void PrintTo(const Budgeted& value, std::ostream* out) {
    *out << value.name;
}

std::vector<std::uint8_t> Gif8() {
    testing::GifLayout layout{.globalTable = {0, 0, 0, 255, 255, 255, 9, 9, 9, 7, 7, 7}};
    layout.images.push_back(testing::GifImage{.width = 8,
                                              .height = 3,
                                              .indices = std::vector<std::uint8_t>(24, 2),
                                              .minimumCodeSize = 2});
    return testing::MakeGif(layout);
}

class BudgetTest : public ::testing::TestWithParam<Budgeted> {};

TEST_P(BudgetTest, APictureHoldsItsPixelsFromTheBudgetUntilReleased) {
    const Budgeted& b = GetParam();
    const std::vector<std::uint8_t> bytes = b.make();
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(b.width) * b.height * 4;

    base::MemoryBudget tight(pixelBytes - 1);
    CSurface refused;
    refused.SetMemoryBudget(&tight);
    EXPECT_NE(refused.LoadPictureBytes(bytes.data(), bytes.size(), 32), 0) << b.name;
    EXPECT_TRUE(refused.IsEmpty());
    EXPECT_EQ(tight.Used(), 0u) << b.name;

    base::MemoryBudget enough(pixelBytes * 4);
    {
        CSurface surface;
        surface.SetMemoryBudget(&enough);
        ASSERT_EQ(surface.LoadPictureBytes(bytes.data(), bytes.size(), 32), 0) << b.name;
        EXPECT_EQ(surface.Width(), b.width);
        EXPECT_EQ(enough.Used(), pixelBytes) << b.name;
        surface.ReleaseSurface();
        EXPECT_EQ(enough.Used(), 0u) << b.name;
        surface.LoadPictureBytes(bytes.data(), bytes.size(), 32);
    }
    EXPECT_EQ(enough.Used(), 0u) << b.name << ": the destructor gives the bytes back";

    EXPECT_FALSE(DecodePicture(bytes.data(), bytes.size(), &tight)) << b.name;
    EXPECT_EQ(tight.Used(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, BudgetTest,
                         ::testing::Values(Budgeted{"bmp", Bmp24, 5, 4},
                                           Budgeted{"rle8", Rle8, 5, 4},
                                           Budgeted{"jpeg", Jpeg64, 64, 64},
                                           Budgeted{"png", Png64, 64, 64},
                                           Budgeted{"gif", Gif8, 8, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Row jumps of an 8-bit run-length BMP cost four bytes each and skip 255 rows: a pixel written
// after them makes the decoder keep the colour indices of every row below it. Those indices
// count against the budget beside the picture's pixels.
TEST(BudgetTest, RunLengthRowJumpsHoldTheirIndicesFromTheBudget) {
    constexpr std::int32_t kSide = 2048;
    std::vector<std::uint8_t> data;
    for (std::int32_t row = 0; row < kSide - 1;) {
        const std::uint8_t jump = static_cast<std::uint8_t>(std::min(255, kSide - 1 - row));
        data.insert(data.end(), {0, 2, 0, jump});
        row += jump;
    }
    data.insert(data.end(), {1, 1, 0, 1});  // one pixel of colour 1 in the top row; the end
    const auto bytes = testing::MakeBmp(testing::BmpLayout{.width = kSide,
                                                           .height = kSide,
                                                           .bitCount = 8,
                                                           .compression = 1,
                                                           .coloursUsed = 2,
                                                           .tableEntries = 2},
                                        data);
    const std::uint64_t indexBytes = std::uint64_t{kSide} * kSide;
    const std::uint64_t pixelBytes = indexBytes * 4;

    base::MemoryBudget pixelsOnly(pixelBytes + indexBytes - 1);
    EXPECT_FALSE(DecodePicture(bytes.data(), bytes.size(), &pixelsOnly));
    EXPECT_EQ(pixelsOnly.Used(), 0u);
    EXPECT_LE(pixelsOnly.Peak(), pixelsOnly.Limit());

    base::MemoryBudget enough(pixelBytes + indexBytes);
    auto decoded = DecodePicture(bytes.data(), bytes.size(), &enough);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(enough.Peak(), pixelBytes + indexBytes);
    EXPECT_EQ(enough.Used(), pixelBytes) << "the indices are given back, the pixels kept";
}

TEST(BudgetTest, TheGifFrameStoreIsReservedFromTheBitmapsBudget) {
    testing::GifLayout layout{.globalTable = {0, 0, 0, 255, 255, 255, 9, 9, 9, 7, 7, 7}};
    for (int i = 0; i < 3; ++i) {
        layout.images.push_back(testing::GifImage{
            .width = 8,
            .height = 3,
            .indices = std::vector<std::uint8_t>(24, static_cast<std::uint8_t>(i)),
            .minimumCodeSize = 2});
    }
    const std::vector<std::uint8_t> gif = testing::MakeGif(layout);
    // Three blocks of the header block and 3 rows of stride 8, and frame 0's pixel store.
    const std::uint64_t store = 3 * (kHeaderBlockSize + 8 * 3);
    const std::uint64_t pixels = 8 * 3;
    base::MemoryBudget exact(store + pixels);
    CDIBitmap dib;
    dib.SetMemoryBudget(&exact);
    ASSERT_EQ(dib.LoadImageBytes(gif.data(), gif.size()), dib_result::kDone);
    EXPECT_EQ(exact.Used(), store + pixels);
    dib.FreeDIB();
    EXPECT_EQ(exact.Used(), 0u);

    base::MemoryBudget short1(store - 1);
    dib.SetMemoryBudget(&short1);
    EXPECT_EQ(dib.LoadImageBytes(gif.data(), gif.size()), dib_result::kGifTooLarge);
    EXPECT_EQ(short1.Used(), 0u);
}

}  // namespace
}  // namespace velmora::render
