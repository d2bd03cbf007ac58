// The real pictures kept with the sources (tests/data/render), so every clone checks them.
#include <gtest/gtest.h>

#include <filesystem>

#include "reference_decoders.h"
#include "render/dib_bitmap.h"
#include "render/surface.h"

namespace velmora::render {
namespace {

namespace fs = std::filesystem;

// Unlike the corpus tests there is no skip: a file missing from the source tree makes the test
// fail.
fs::path Data(const char* name) {
    return fs::path(VELMORA_SOURCE_DIR) / "tests/data/render" / name;
}

// A failed assertion leaves this helper but not the calling test, which goes on with its next
// line. The sizes are compared first so that both surfaces can be read at the same coordinates.
void ExpectSamePixels(const CSurface& a, const CSurface& b) {
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    for (std::int32_t y = 0; y < a.Height(); ++y) {
        for (std::int32_t x = 0; x < a.Width(); ++x) {
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
        }
    }
}

TEST(PictureDataTest, RunLengthEncodedBmpShowsWhatThePlainOneShows) {
    CSurface plain;
    CSurface encoded;
    ASSERT_EQ(plain.LoadPictureFile(Data("pal4.bmp").string(), 32), 0);
    ASSERT_EQ(encoded.LoadPictureFile(Data("pal4rle.bmp").string(), 32), 0);
    // The plain file is the reference, so the run-length decoding is checked without any stored
    // rendering.
    ExpectSamePixels(plain, encoded);
    CDIBitmap dib;
    EXPECT_EQ(dib.LoadImageFile(Data("pal4rle.bmp").string()), 4);  // the bitmap class refuses it
}

TEST(PictureDataTest, PngAndJpegMatchTheirReferenceDecoders) {
    const auto png = testing::ReferencePng(Data("basn6a08.png"));
    ASSERT_TRUE(png);
    CSurface surface;
    ASSERT_EQ(surface.LoadPictureFile(Data("basn6a08.png").string(), 32), 0);
    ASSERT_EQ(surface.Width(), png->width);
    for (std::int32_t y = 0; y < png->height; ++y) {
        for (std::int32_t x = 0; x < png->width; ++x) {
            // The full 32-bit values are compared, so the top byte has to agree as well as the
            // three colours.
            ASSERT_EQ(surface.GetPixel(x, y),
                      png->pixels[static_cast<std::size_t>(y) * png->width + x]);
        }
    }
    const auto bytes = testing::ReadFileBytes(Data("hopper.jpg"));
    const auto jpeg = testing::ReferenceJpeg(bytes);
    ASSERT_TRUE(jpeg);
    CSurface photo;
    ASSERT_EQ(photo.LoadPictureFile(Data("hopper.jpg").string(), 32), 0);
    // A fixed width ties the check to the expected photo and not just to what the reference
    // decoder returns.
    ASSERT_EQ(photo.Width(), 128);
    for (std::int32_t y = 0; y < jpeg->height; ++y) {
        for (std::int32_t x = 0; x < jpeg->width; ++x) {
            ASSERT_EQ(photo.GetPixel(x, y),
                      jpeg->pixels[static_cast<std::size_t>(y) * jpeg->width + x]);
        }
    }
    // The same JFIF bytes through the bitmap class's JPEG branch.
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageBytes(bytes.data(), bytes.size()), 0);
    CSurface viaBitmap;
    // The second route goes from the file bytes to a bitmap and from there to a surface; it must
    // give the same pixels as the direct load.
    ASSERT_EQ(viaBitmap.LoadFromDIB(dib, 32), 0);
    ExpectSamePixels(photo, viaBitmap);
}

TEST(PictureDataTest, AnimatedGifKeepsItsFramesAndShowsTheFirst) {
    CDIBitmap dib;
    ASSERT_EQ(dib.LoadImageFile(Data("anim-gr.gif").string()), 0);
    EXPECT_EQ(dib.kind, kAnimatedPicture);
    EXPECT_EQ(dib.frameCount, 2);
    CSurface first;
    // No frame is chosen here, so the surface gets the first one, the same as when the file is
    // loaded directly.
    ASSERT_EQ(first.LoadFromDIB(dib, 32), 0);
    CSurface picture;
    ASSERT_EQ(picture.LoadPictureFile(Data("anim-gr.gif").string(), 32), 0);
    ExpectSamePixels(first, picture);
    // The second frame differs from the first somewhere.
    CDIBitmap second;
    // The target has the size of the animation, so the frame is drawn without scaling.
    ASSERT_EQ(second.CreateBlank(dib.Width(), dib.Height(), 32), 0);
    CDrawContext* context = second.AcquireDC();
    // Frame numbers start at zero, so 1 selects the second frame.
    dib.DrawTo(context, {0, 0, dib.Width(), dib.Height()}, {0, 0, dib.Width(), dib.Height()}, 1);
    second.ReleaseDC();
    bool differs = false;
    for (std::int32_t y = 0; y < dib.Height() && !differs; ++y) {
        // Both loops stop at the first difference, since one differing pixel is enough.
        for (std::int32_t x = 0; x < dib.Width() && !differs; ++x) {
            differs = second.PixelAt(x, y) != first.GetPixel(x, y);
        }
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace velmora::render
