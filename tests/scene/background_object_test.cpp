#include "scene/background_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "scene/colour.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

namespace fs = std::filesystem;
using testing::BmpFile;
using testing::SceneFixture;
using testing::SolidBmp;

// Green is the middle byte, so 0x00FF00 given as a COLORREF fill colour can be compared with a
// canvas pixel without going through ColourToPixel.
constexpr uint32_t kMark = 0xFFFFFF, kRed = 0xFF0000, kFill = 0x00FF00;

// Gives a test its own folder, named after the running test, so that tests of this suite run in
// parallel processes do not delete each other's files.
class Background : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velmora-background-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that ended before TearDown may have left files behind; without this a stale
        // work.sav or private folder could satisfy a check. A folder that does not exist is no
        // error here.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A table file whose object table holds `objects`.
    fs::path WorkFile(std::vector<package::ObjectRecord> objects) {
        package::WorkContent work;
        work.objects = std::move(objects);
        // The name is fixed, so a second call in the same test overwrites the first file. Callers
        // load the returned path before they call again.
        fs::path path = folder / "work.sav";
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(
            package::WriteFileBytes(path, package::EncodeTableFile(package::WorkTables(work))));
        return path;
    }
    // A picture background record (COLORREF fill colour).
    static package::ObjectRecord PictureRecord(const package::Bytes& bmp, uint8_t mode,
                                               uint32_t fillColourRef) {
        // As the tests below use it, mode 0 centres the picture, 1 tiles it and 2 stretches it
        // over the canvas.
        return {.id = 1,
                .name = "bg",
                .data = package::BackgroundEmbeddedData(bmp, mode, fillColourRef),
                .kind = std::string(package::kBackgroundPictureKind),
                .otherData = ""};
    }
    fs::path folder;
};

// A failed load leaves the object as a plain colour background with fill colour 0, so a caller can
// draw it without looking at the result.
TEST_F(Background, AWorkWithoutABackgroundPlaysOnBlack) {
    SceneFixture scene(64, 48);
    CBackgroundObject background(scene.context);
    const fs::path work =
        WorkFile({{.id = 0, .name = "p", .data = SolidBmp(2, 2, kRed), .kind = "bmp"}});
    EXPECT_FALSE(background.CreateFromWork(work, 32));
    // The canvas starts from a colour other than black, so the zeros read back can only come from
    // DrawFrame.
    scene.canvas.FillColour(0x123456);
    background.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    EXPECT_EQ(background.backgroundKind, CBackgroundObject::kColour);
    EXPECT_EQ(scene.At(0, 0), 0u);
    // The last pixel of the 64 x 48 canvas; together with (0, 0) it shows that the fill reaches
    // both opposite corners.
    EXPECT_EQ(scene.At(63, 47), 0u);
    // A missing file is no better.
    CBackgroundObject missing(scene.context);
    EXPECT_FALSE(missing.CreateFromWork(folder / "none.sav", 32));
    EXPECT_EQ(missing.fillColour, 0u);
}

TEST_F(Background, ColourKeepsItsLowBitsAndTheFirstBackgroundRecordWins) {
    SceneFixture scene(32, 16);
    CBackgroundObject background(scene.context);
    // The picture record comes first to show that records of other kinds are passed over. Of the
    // two colour records the one with id 1 has to win; if the later one did, the fill colour would
    // be 0x0000FF.
    const fs::path work = WorkFile({
        {.id = 0, .name = "p", .data = SolidBmp(2, 2, kRed), .kind = "bmp"},
        {.id = 1,
         .name = "c",
         .data = package::BackgroundColourData(0xAB332211),
         .kind = std::string(package::kBackgroundColourKind)},
        {.id = 2,
         .name = "d",
         .data = package::BackgroundColourData(0x000000FF),
         .kind = std::string(package::kBackgroundColourKind)},
    });
    EXPECT_TRUE(background.CreateFromWork(work, 32));
    // The top byte 0xAB of the stored 0xAB332211 is dropped and the low 24 bits stay.
    EXPECT_EQ(background.fillColour, 0x332211u);
    background.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    EXPECT_EQ(scene.At(5, 5), ColourToPixel(0x332211));
}

TEST_F(Background, TiledCentredAndStretchedPictures) {
    // 100 x 50 with a white top-left pixel, tiled on 320 x 240: copies at x 0, 100, 200, 300
    // and y 0, 50, 100, 150, 200.
    auto marked = BmpFile(100, 50, [](int x, int y) { return x == 0 && y == 0 ? kMark : kRed; });
    SceneFixture scene(320, 240);
    CBackgroundObject tiled(scene.context);
    ASSERT_TRUE(tiled.CreateFromWork(WorkFile({PictureRecord(marked, 1, 0x00FF00)}), 32));
    tiled.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    int marks = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool expected = x % 100 == 0 && y % 50 == 0;
            // Counts the marks found, as a second check on the tiling: 4 columns times 5 rows give
            // 20. The last column starts at x 300 and the last row at y 200, so both are cut off
            // by the canvas edge.
            marks += scene.At(x, y) == kMark;
            ASSERT_EQ(scene.At(x, y), expected ? kMark : kRed) << x << "," << y;
        }
    }
    EXPECT_EQ(marks, 20);

    // Centred and larger than the canvas: the picture's centre on the canvas centre.
    auto big = BmpFile(400, 300, [](int x, int y) { return x == 200 && y == 150 ? kMark : kRed; });
    CBackgroundObject centred(scene.context);
    ASSERT_TRUE(centred.CreateFromWork(WorkFile({PictureRecord(big, 0, 0)}), 32));
    centred.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    EXPECT_EQ(scene.At(160, 120), kMark);
    EXPECT_EQ(scene.At(161, 120), kRed);

    // Centred and smaller: the fill colour around it.
    CBackgroundObject small(scene.context);
    ASSERT_TRUE(
        small.CreateFromWork(WorkFile({PictureRecord(SolidBmp(10, 10, kRed), 0, 0x00FF00)}), 32));
    small.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    // A 10 x 10 picture covers x 155 to 164 and y 115 to 124. The next two checks take the pixels
    // just outside its left and right edges, where an error of one pixel would show.
    EXPECT_EQ(scene.At(155, 115), kRed);
    EXPECT_EQ(scene.At(154, 115), kFill);
    EXPECT_EQ(scene.At(165, 115), kFill);

    // Stretched: four pixels become four quadrants.
    const uint32_t quad[] = {0x110000, 0x002200, 0x000033, 0x444444};
    auto four = BmpFile(2, 2, [&](int x, int y) { return quad[y * 2 + x]; });
    CBackgroundObject stretched(scene.context);
    ASSERT_TRUE(stretched.CreateFromWork(WorkFile({PictureRecord(four, 2, 0)}), 32));
    stretched.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    // The quadrants meet at x 160 and y 120. The four sample points lie far from those seams, so
    // the check does not depend on how the scaling rounds there.
    EXPECT_EQ(scene.At(10, 10), quad[0]);
    EXPECT_EQ(scene.At(310, 10), quad[1]);
    EXPECT_EQ(scene.At(10, 230), quad[2]);
    EXPECT_EQ(scene.At(310, 230), quad[3]);
}

TEST_F(Background, UnreadableContentFallsBackToBlack) {
    SceneFixture scene(32, 16);
    // Three ways to be unreadable: embedded bytes that are no picture, a path to a file that does
    // not exist, and a movie record of three bytes. The picture records ask for a white fill, so
    // black shows that the fill colour of a failed record is not used either.
    const package::ObjectRecord cases[] = {
        PictureRecord(package::ToBytes("not a picture"), 0, 0xFFFFFF),
        {.id = 1,
         .name = "bg",
         .data = package::BackgroundPathData("C:\\none.bmp", 0, 0xFFFFFF),
         .kind = std::string(package::kBackgroundPictureKind)},
        {.id = 1,
         .name = "bg",
         .data = {1, 0xFF, 0xFF},
         .kind = std::string(package::kBackgroundMovieKind)},
    };
    for (const auto& record : cases) {
        // A new object for each record, so nothing kept from the previous case can influence the
        // result.
        CBackgroundObject background(scene.context);
        EXPECT_FALSE(background.CreateFromWork(WorkFile({record}), 32));
        background.DrawFrame(1, scene.canvas, 0, 0, 1.0);
        EXPECT_EQ(scene.At(3, 3), 0u);
    }
}

TEST_F(Background, EmbeddedScreenSaverIsWrittenToThePrivateFolder) {
    // The test does not create this folder itself; the saver can be read back from it only if it
    // is made along the way.
    fs::path work = folder / "private";
    setenv("VELMORA_WORK_DIR", work.c_str(), 1);
    SceneFixture scene(32, 16);
    // Set before the load because the name of the written file follows from it: player.bin gives
    // playerscr.bin.
    scene.context.programPath = folder / "player.bin";
    const package::Bytes program = package::ToBytes("program bytes");
    ASSERT_TRUE(package::WriteFileBytes(scene.context.programPath, program));
    const package::Bytes saver = package::ToBytes("MZ another screen saver");
    CBackgroundObject background(scene.context);
    ASSERT_TRUE(background.CreateFromData(package::kBackgroundScreenSaverKind,
                                          package::BackgroundEmbeddedData(saver, 0, 0x0000FF)));
    // The environment belongs to the whole process, so the variable is removed before later tests
    // can pick it up. The checks below rely on the path already stored in filePath.
    unsetenv("VELMORA_WORK_DIR");
    EXPECT_EQ(background.backgroundKind, CBackgroundObject::kScreenSaver);
    EXPECT_EQ(fs::path(background.filePath), work / "playerscr.bin");
    // The program file holds different bytes, so this also tells the saver apart from a copy of
    // the program.
    EXPECT_EQ(package::ReadFileBytes(background.filePath), saver);
    background.DrawFrame(1, scene.canvas, 0, 0, 1.0);
    EXPECT_EQ(scene.At(1, 1), ColourToPixel(0x0000FF));
}

// A link at the name the program is written to, such as someone could leave there, is replaced
// itself: the file it leads to is neither written nor taken for the program already written.
TEST_F(Background, AnEmbeddedScreenSaverIsNeverWrittenThroughALink) {
    const fs::path work = folder / "private";
    const package::Bytes program = package::ToBytes("program bytes");
    const package::Bytes saver = package::ToBytes("MZ another screen saver");
    struct Case {
        const char* what;
        package::Bytes victim;
    };
    const Case cases[] = {
        {"a file of the program's size, which would be reused", package::ToBytes("xxxxxxxxxxxxx")},
        {"another file, which would be overwritten", package::ToBytes("precious")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directories(work);
        fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace);
        const fs::path victim = folder / "victim";
        ASSERT_TRUE(package::WriteFileBytes(victim, c.victim));
        fs::create_symlink(victim, work / "playerscr.bin");
        setenv("VELMORA_WORK_DIR", work.c_str(), 1);
        SceneFixture scene(32, 16);
        scene.context.programPath = folder / "player.bin";
        ASSERT_TRUE(package::WriteFileBytes(scene.context.programPath, program));
        CBackgroundObject background(scene.context);
        EXPECT_TRUE(background.CreateFromData(package::kBackgroundScreenSaverKind,
                                              package::BackgroundEmbeddedData(saver, 0, 0)));
        unsetenv("VELMORA_WORK_DIR");
        EXPECT_EQ(package::ReadFileBytes(victim), c.victim);
        EXPECT_FALSE(fs::is_symlink(work / "playerscr.bin"));
        EXPECT_EQ(package::ReadFileBytes(work / "playerscr.bin"), saver);
    }
}

}  // namespace
}  // namespace velmora::scene
