// Real third-party pictures: every file loads or fails with a code, and where a reference
// decoder or a reference rendering exists the pixels match it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "reference_decoders.h"
#include "render/dib_bitmap.h"
#include "render/surface.h"

namespace velmora::render {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

// The folder is fixed at compile time and may be absent, which is why the tests below begin with
// the skip macro.
fs::path Corpora() {
    return fs::path(VELMORA_CORPORA_DIR);
}

// Searches subfolders too. The extension includes its dot and must match exactly, so ".jpg" does
// not find "A.JPG".
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    // Iterating over a missing folder would throw, so it counts as empty. The callers guard
    // against passing on nothing with a minimum number of files where that matters.
    if (!fs::is_directory(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting makes failures appear in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Counts how many pixels differ by more than `tolerance` in any channel.
std::size_t Mismatches(const CSurface& s, const testing::ReferencePicture& r, int tolerance) {
    std::size_t bad = 0;
    // The loops follow the reference's size, so the surface must be at least as large.
    for (std::int32_t y = 0; y < r.height; ++y) {
        for (std::int32_t x = 0; x < r.width; ++x) {
            const std::uint32_t a = s.GetPixel(x, y);
            const std::uint32_t b = r.pixels[static_cast<std::size_t>(y) * r.width + x];
            // Shifts 0, 8 and 16 cover the three colour bytes; the top byte is not compared.
            for (int shift = 0; shift < 24; shift += 8) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                if (d > tolerance || d < -tolerance) {
                    ++bad;
                    // Leaving the channel loop here counts a pixel once even if several channels
                    // differ.
                    break;
                }
            }
        }
    }
    return bad;
}

testing::ReferencePicture TurnedClockwise(const testing::ReferencePicture& in) {
    // The copy brings a pixel array of the right length, since a turn keeps the number of pixels;
    // each element is then overwritten.
    testing::ReferencePicture out = in;
    out.width = in.height;
    out.height = in.width;
    for (std::int32_t y = 0; y < out.height; ++y) {
        for (std::int32_t x = 0; x < out.width; ++x) {
            // Column x of the result is row height - 1 - x of the source, so the old bottom left
            // pixel ends up at the top left.
            out.pixels[static_cast<std::size_t>(y) * out.width + x] =
                in.pixels[static_cast<std::size_t>(in.height - 1 - x) * in.width + y];
        }
    }
    return out;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper
// function the test body would simply carry on.
#define SKIP_WITHOUT_CORPORA()                                                            \
    if (!fs::is_directory(Corpora())) {                                                   \
        GTEST_SKIP() << "no corpora beside the clone (" << Corpora() << "): not checked"; \
    }

TEST(PictureCorpusTest, EveryFileLoadsFromFileAndBytesOrFailsWithACode) {
    SKIP_WITHOUT_CORPORA();
    std::size_t files = 0;
    for (const char* kind : {"bmp", "png", "gif", "jpeg"}) {
        // Each folder is searched for all five extensions, so a file whose extension belongs to
        // another format is loaded as well.
        for (const std::string extension : {".bmp", ".png", ".gif", ".jpg", ".jpeg"}) {
            for (const fs::path& path : FilesIn(Corpora() / kind, extension)) {
                ++files;
                CSurface surface;
                const std::int32_t code = surface.LoadPictureFile(path.string(), 32);
                // 81 is the single failure code a surface may give for an unreadable picture, and
                // the surface must then be empty.
                EXPECT_TRUE(code == 0 || code == 81) << path << " gave " << code;
                if (code == 0) {
                    EXPECT_FALSE(surface.IsEmpty()) << path;
                    EXPECT_EQ(surface.fileName, path.string());
                } else {
                    EXPECT_TRUE(surface.IsEmpty()) << path;
                }
                const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
                CSurface fromBytes;
                // Loading from memory must agree with loading from disk, in failure as well as in
                // success.
                EXPECT_EQ(fromBytes.LoadPictureBytes(bytes.data(), bytes.size(), 32), code) << path;
                CDIBitmap dib;
                dib.LoadImageBytes(bytes.data(), bytes.size());  // any code, but no crash
            }
        }
    }
    // Without a minimum, an empty or half-copied corpus would pass with nothing checked.
    EXPECT_GT(files, 300u);
}

TEST(PictureCorpusTest, ValidFilesOfEveryFormatLoad) {
    SKIP_WITHOUT_CORPORA();
    // The g folders are the ones whose files must load without exception; PNG is handled apart
    // because its folder mixes good and corrupt files.
    for (const auto& [folder, extension] : std::map<std::string, std::string>{
             {"bmp/g", ".bmp"}, {"gif/g", ".gif"}, {"jpeg/g", ".jpg"}}) {
        for (const fs::path& path : FilesIn(Corpora() / folder, extension)) {
            CSurface surface;
            EXPECT_EQ(surface.LoadPictureFile(path.string(), 32), 0) << path;
        }
    }
    for (const fs::path& path : FilesIn(Corpora() / "png", ".png")) {
        CSurface surface;
        // In the PNG folder a leading x in the file name marks a corrupt file, which must be
        // refused with 81.
        const bool corrupt = path.filename().string().front() == 'x';
        EXPECT_EQ(surface.LoadPictureFile(path.string(), 32), corrupt ? 81 : 0) << path;
    }
}

TEST(PictureCorpusTest, PngPixelsMatchLibpngCompositedOverBlack) {
    SKIP_WITHOUT_CORPORA();
    std::size_t compared = 0;
    for (const fs::path& path : FilesIn(Corpora() / "png", ".png")) {
        const auto reference = testing::ReferencePng(path);
        if (!reference) {
            continue;  // corrupt on purpose
        }
        CSurface surface;
        ASSERT_EQ(surface.LoadPictureFile(path.string(), 32), 0) << path;
        ASSERT_EQ(surface.Width(), reference->width) << path;
        ASSERT_EQ(surface.Height(), reference->height) << path;
        // 16-bit files are reduced with rounding by one and truncation by the other.
        EXPECT_EQ(Mismatches(surface, *reference, 1), 0u) << path;
        ++compared;
    }
    // Skipping files without a reference could hide a failing reference decoder, so a minimum
    // number of comparisons is required.
    EXPECT_GT(compared, 150u);
}

TEST(PictureCorpusTest, JpegPixelsMatchLibjpegTurbo) {
    SKIP_WITHOUT_CORPORA();
    std::size_t compared = 0;
    for (const fs::path& path : FilesIn(Corpora() / "jpeg" / "g", ".jpg")) {
        const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
        // Not const, because the picture may be replaced by its turned copy below.
        auto reference = testing::ReferenceJpeg(bytes);
        // Files the reference decoder cannot read give no pixels to compare with and are left out.
        if (!reference) {
            continue;
        }
        // The file names that tell an Exif orientation: 6 is a quarter turn clockwise, the
        // left column becoming the top row.
        if (path.filename().string().find("orientation_6") != std::string::npos) {
            *reference = TurnedClockwise(*reference);
        }
        CSurface surface;
        ASSERT_EQ(surface.LoadPictureBytes(bytes.data(), bytes.size(), 32), 0) << path;
        ASSERT_EQ(surface.Width(), reference->width);
        // Tolerance 0 demands identical colour bytes, so both decoders have to round alike.
        EXPECT_EQ(Mismatches(surface, *reference, 0), 0u) << path;
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

// bmpsuite's reference renderings of the good files.
TEST(PictureCorpusTest, BmpPixelsMatchTheSuiteRenderings) {
    SKIP_WITHOUT_CORPORA();
    const fs::path html = Corpora() / "bmp" / "html";
    // Several files share one rendering because they store the same picture in different ways:
    // pal8rle.bmp and pal8topdown.bmp both have to look like pal8.png, and rgb32.bmp like
    // rgb24.png.
    const std::map<std::string, std::string> references = {
        {"pal1.bmp", "pal1.png"},
        {"pal1bg.bmp", "pal1bg.png"},
        {"pal1wb.bmp", "pal1.png"},
        {"pal4.bmp", "pal4.png"},
        {"pal4gs.bmp", "pal4gs.png"},
        {"pal4rle.bmp", "pal4.png"},
        {"pal8-0.bmp", "pal8.png"},
        {"pal8.bmp", "pal8.png"},
        {"pal8gs.bmp", "pal8gs.png"},
        {"pal8os2.bmp", "pal8.png"},
        {"pal8rle.bmp", "pal8.png"},
        {"pal8topdown.bmp", "pal8.png"},
        {"pal8v4.bmp", "pal8.png"},
        {"pal8v5.bmp", "pal8.png"},
        {"pal8w124.bmp", "pal8w124.png"},
        {"pal8w125.bmp", "pal8w125.png"},
        {"pal8w126.bmp", "pal8w126.png"},
        {"rgb16-565.bmp", "rgb16-565.png"},
        {"rgb16-565pal.bmp", "rgb16-565.png"},
        {"rgb16.bmp", "rgb16.png"},
        {"rgb16bfdef.bmp", "rgb16.png"},
        {"rgb24.bmp", "rgb24.png"},
        {"rgb24pal.bmp", "rgb24.png"},
        {"rgb32.bmp", "rgb24.png"},
        {"rgb32bf.bmp", "rgb24.png"},
        {"rgb32bfdef.bmp", "rgb24.png"},
    };
    for (const auto& [file, png] : references) {
        const auto reference = testing::ReferencePng(html / png);
        // The list names its references explicitly, so a missing rendering is a failure here and
        // not a reason to skip.
        ASSERT_TRUE(reference) << png;
        CSurface surface;
        ASSERT_EQ(surface.LoadPictureFile((Corpora() / "bmp" / "g" / file).string(), 32), 0)
            << file;
        ASSERT_EQ(surface.Width(), reference->width) << file;
        ASSERT_EQ(surface.Height(), reference->height) << file;
        EXPECT_EQ(Mismatches(surface, *reference, 0), 0u) << file;
    }
}

// Frame counts of the animated GIFs, as their sources list them.
TEST(PictureCorpusTest, AnimatedGifsKeepEveryFrame) {
    SKIP_WITHOUT_CORPORA();
    // The list includes a single-frame file, interlaced.gif, which must still be reported as an
    // animated picture.
    const std::map<std::string, std::int32_t> frames = {
        {"moon_impact.gif", 14}, {"iss634.gif", 42},   {"gifplayer-muybridge.gif", 380},
        {"chi.gif", 31},         {"anim-gr.gif", 2},   {"multiple_comments.gif", 5},
        {"dispose_prev.gif", 5}, {"interlaced.gif", 1}};
    for (const auto& [file, count] : frames) {
        CDIBitmap dib;
        // Stops at the first file that fails to load, as its kind and frame count would mean
        // nothing.
        ASSERT_EQ(dib.LoadImageFile((Corpora() / "gif" / "g" / file).string()), 0) << file;
        EXPECT_EQ(dib.kind, kAnimatedPicture) << file;
        EXPECT_EQ(dib.frameCount, count) << file;
    }
}

}  // namespace
}  // namespace velmora::render
