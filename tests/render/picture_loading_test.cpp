// Picture loading into surfaces: the content decides the decoder, whatever the file is named,
// and pictures held in memory never touch the disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/surface.h"
#include "test_pictures.h"

namespace velmora::render {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own, named after the test, so tests of this fixture do
// not see each other's files.
class PictureLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velmora-pictures-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left; for a folder that does not exist this does
        // nothing.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stream closes when the function returns, so the bytes are written out before the caller
    // loads the returned path.
    fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path folder;
};

// Red runs from 0 to 255 across and green from 0 to 255 down, with blue fixed at 0x40. Both sides
// must be at least 2, because the divisors are w - 1 and h - 1.
std::vector<std::uint32_t> Gradient(std::int32_t w, std::int32_t h) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            pixels[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint32_t>(x * 255 / (w - 1)) << 16 |
                static_cast<std::uint32_t>(y * 255 / (h - 1)) << 8 | 0x40;
        }
    }
    return pixels;
}

TEST_F(PictureLoadingTest, NamesDoNotDecideTheDecoder) {
    // Three pixels of three bytes make nine, so each row ends with three padding bytes. The first
    // twelve bytes are the bottom row.
    const auto bmp = testing::MakeBmp(
        testing::BmpLayout{.width = 3, .height = 2, .bitCount = 24},
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0});
    const auto jpeg = testing::MakeJpeg(16, 16, Gradient(16, 16));
    const auto png = testing::MakePng(2, 1, {0xFF102030, 0x80C86432});
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        std::int32_t width;
    };
    // The extensions contradict the content, and the last name has none at all. The widths differ
    // between the formats, which shows that the right picture was read.
    for (const Case c :
         {Case{"bmp.jpg", &bmp, 3}, Case{"jpeg.bmp", &jpeg, 16}, Case{"png.bmp", &png, 2},
          Case{"png.gif", &png, 2}, Case{"bmp", &bmp, 3}}) {
        CSurface surface;
        ASSERT_EQ(surface.LoadPictureFile(Write(c.name, *c.bytes).string(), 32), 0) << c.name;
        EXPECT_EQ(surface.Width(), c.width) << c.name;
        EXPECT_EQ(surface.fileName, (folder / c.name).string());
    }
    CSurface surface;
    ASSERT_EQ(surface.LoadPictureFile(Write("bmp.jpg", bmp).string(), 32), 0);
    // Colours are stored blue, green, red: the bytes 10, 11, 12 become 0x0C0B0A.
    EXPECT_EQ(surface.GetPixel(0, 0), 0x000C0B0Au);  // top row: stored second
    EXPECT_EQ(surface.GetPixel(2, 1), 0x00090807u);
}

TEST_F(PictureLoadingTest, RunLengthEncodedBmpLoadsThroughTheGeneralDecoder) {
    // 4 x 3, 8 bits: row 0 (bottom) a run of 4 x index 1; row 1 absolute 2 3 2 3; then a delta
    // skips to row 2, column 2, which gets 2 x index 3; the rest of row 2 keeps index 0.
    const std::vector<std::uint8_t> rle = {4, 1, 0, 0, 0, 4, 2, 3, 2, 3,
                                           0, 0, 0, 2, 2, 0, 2, 3, 0, 1};
    // Compression 1 is the 8-bit run-length form. In the bytes above, a zero followed by 0 ends a
    // row, by 1 ends the picture, by 2 starts a delta, and by a larger number starts that many
    // literal indices.
    auto layout = testing::BmpLayout{.width = 4,
                                     .height = 3,
                                     .bitCount = 8,
                                     .compression = 1,
                                     .coloursUsed = 4,
                                     .tableEntries = 4};
    const auto bytes = testing::MakeBmp(layout, rle);
    CSurface surface;
    ASSERT_EQ(surface.LoadPictureFile(Write("rle.bmp", bytes).string(), 32), 0);
    // Follows the colour table expected in the file: entry 3 is red 3, green 252, blue 1. Entry 0
    // is pure green, so pixels skipped by the delta can be told from black ones.
    auto colour = [](std::uint32_t i) { return i << 16 | (255 - i) << 8 | i / 2; };
    // Written top row first, the reverse of the stored order.
    const std::uint32_t expected[3][4] = {{colour(0), colour(0), colour(3), colour(3)},
                                          {colour(2), colour(3), colour(2), colour(3)},
                                          {colour(1), colour(1), colour(1), colour(1)}};
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(surface.GetPixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
    CSurface fromBytes;
    ASSERT_EQ(fromBytes.LoadPictureBytes(bytes.data(), bytes.size(), 32), 0);
    EXPECT_EQ(fromBytes.GetPixel(2, 0), colour(3));
}

TEST_F(PictureLoadingTest, PngTransparencyIsCompositedOverBlack) {
    // One opaque pixel, one about half transparent and one fully transparent white, with alpha in
    // the top byte.
    const auto png = testing::MakePng(3, 1, {0xFF102030, 0x80C86432, 0x00FFFFFF});
    CSurface surface;
    ASSERT_EQ(surface.LoadPictureBytes(png.data(), png.size(), 32), 0);
    EXPECT_EQ(surface.GetPixel(0, 0), 0x00102030u);
    // 200 x 128 / 255 is 100.4, which gives 0x64; 100 gives 50 or 0x32, and 50 gives 25 or 0x19.
    EXPECT_EQ(surface.GetPixel(1, 0), 0x00643219u);  // 200, 100, 50 at 128/255
    // White with alpha 0 must leave pure black, and the top byte is zero too.
    EXPECT_EQ(surface.GetPixel(2, 0), 0u);
}

TEST_F(PictureLoadingTest, PicturesFromMemoryWriteNoFile) {
    const fs::path work = folder / "work";
    fs::create_directories(work);
    ::setenv("VELMORA_WORK_DIR", work.c_str(), 1);
    const auto png = testing::MakePng(8, 8, std::vector<std::uint32_t>(64, 0xFF00FF00));
    const auto jpeg = testing::MakeJpeg(8, 8, Gradient(8, 8));
    const auto bmp = testing::MakeBmp(testing::BmpLayout{.width = 8, .height = 8, .bitCount = 32});
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process. Pointing it at the test folder makes any
    // file written under a relative name show up in the count below.
    fs::current_path(folder);
    for (const auto* bytes : {&png, &jpeg, &bmp}) {
        CSurface surface;
        // These checks do not end the test on failure, so the directory and the environment
        // variable are always restored afterwards.
        EXPECT_EQ(surface.LoadPictureBytes(bytes->data(), bytes->size(), 32), 0);
        EXPECT_TRUE(surface.fileName.empty());
        EXPECT_TRUE(fs::is_empty(work));
    }
    // Must happen before TearDown deletes the folder, or the process would be left in a directory
    // that no longer exists.
    fs::current_path(before);
    ::unsetenv("VELMORA_WORK_DIR");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);  // only the work folder made here
}

TEST_F(PictureLoadingTest, UnreadablePicturesLeaveTheSurfaceEmpty) {
    CSurface surface;
    // Starting with a valid picture shows that a failed load also clears what was there before.
    ASSERT_EQ(surface.CreateBlank(4, 4, 32), 0);
    // The BMP signature is right, but five bytes are too few for the headers that must follow.
    const std::vector<std::uint8_t> junk = {'B', 'M', 1, 2, 3};
    EXPECT_EQ(surface.LoadPictureBytes(junk.data(), junk.size(), 32), 81);
    EXPECT_TRUE(surface.IsEmpty());
    EXPECT_EQ(surface.LoadPictureFile((folder / "missing.png").string(), 32), 81);
    EXPECT_EQ(surface.LoadPictureFile((folder / "missing.bmp").string(), 32), 81);
    // The code of the last load is kept in the surface as well as returned.
    EXPECT_EQ(surface.result, 81);
    // A null pointer with length zero must be reported as an unreadable picture.
    EXPECT_EQ(surface.LoadPictureBytes(nullptr, 0, 32), 81);
}

}  // namespace
}  // namespace velmora::render
