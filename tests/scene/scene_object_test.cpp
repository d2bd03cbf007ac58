/*
 * Builds object records in memory or as files in a temporary folder, loads them and checks the
 * result code together with what the object then holds. Data reaches the loader in several forms:
 * raw file bytes, compressed bytes, a Windows path, a wrapper around an embedded file, or a
 * sequence given as a blob or a folder pattern. For paths, the test maps drive C of the context to
 * its folder before loading. The later tests also call the unwrapping helpers and
 * CContinueGraphics directly, to reach limits and damaged input.
 */
#include "scene/scene_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/cp932.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "scene/continue_graphics.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

namespace fs = std::filesystem;
using testing::SceneFixture;
using testing::SolidBmp;

// Owns a folder named after the running test and deletes it when it goes out of scope. Construct
// it inside a test body, since current_test_info() is null outside a running test. Use one per
// test: a second one in the same test gets the same path and wipes the first one's files.
class TempFolder {
  public:
    TempFolder() {
        path_ = fs::temp_directory_path() /
                ("velmora-scene-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was aborted never reached the destructor. Its leftover pictures would be
        // picked up by the folder patterns and change their counts.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    // Creates the parent folders as needed. The stream is a temporary, so the file is flushed and
    // closed by the end of the statement and a load right after it sees all the bytes.
    void Write(const fs::path& relative, const package::Bytes& bytes) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

  private:
    fs::path path_;
};

package::Bytes Text(std::string_view s) {
    return package::ToBytes(s);
}

// Each row fixes which kinds accept empty data: pictures, sounds, movies and sequences load with
// 0, while text and clock records give 1. "JPG" is stored as "bmp" and "MPEG" as "avi". "mp3" is a
// case of its own: it loads with 0 and keeps its kind word, yet has no content. A failed load
// leaves an empty kind and no motion.
TEST(SceneObject, KindsAreDispatchedAndNormalised) {
    struct Case {
        std::string kind;
        package::Bytes data;
        int32_t result;
        int32_t objectKind;
        std::string storedKind;
        bool motion;
    };
    const Case cases[] = {
        {"JPG", SolidBmp(4, 4, 0x123456), 0, CSceneObject::kPicture, "bmp", true},
        {"bmp", {}, 0, CSceneObject::kPicture, "bmp", true},
        {"mp3", Text("whatever"), 0, CSceneObject::kNone, "mp3", false},
        {"wav", {}, 0, CSceneObject::kSound, "wav", false},
        {"MPEG", {}, 0, CSceneObject::kMovie, "avi", true},
        {"strings", {}, 1, CSceneObject::kNone, "", false},
        {"watch", {}, 1, CSceneObject::kNone, "", false},
        {std::string(package::kSequenceKind),
         {},
         0,
         CSceneObject::kSequence,
         std::string(package::kSequenceKind),
         true},
        {"png", Text("not a picture"), 1, CSceneObject::kNone, "", false},
    };
    for (const Case& c : cases) {
        SceneFixture scene;
        CSceneObject object(scene.context);
        EXPECT_EQ(object.LoadFromRecord(3, "obj", c.data, c.kind, ""), c.result) << c.kind;
        EXPECT_EQ(object.LoadResult(), c.result) << c.kind;
        EXPECT_EQ(object.ContentKind(), c.objectKind) << c.kind;
        EXPECT_EQ(object.Kind(), c.storedKind) << c.kind;
        EXPECT_EQ(object.Motion() != nullptr, c.motion) << c.kind;
        if (c.motion) {
            // The settings passed in are empty, so move type 1 is the default, and the load also
            // writes it into the object's settings text.
            EXPECT_EQ(object.Motion()->moveType, 1) << c.kind;
            EXPECT_NE(object.OtherData().find("GraphicMoveType1,"), std::string::npos);
        }
    }
}

TEST(SceneObject, SettingsWordsAndCompressedData) {
    SceneFixture scene;
    CSceneObject object(scene.context);
    const package::Bytes bmp = SolidBmp(6, 5, 0x00AA00);
    std::string settings =
        "GraphicMoveType0,SubFolder In," + std::string(package::kBlackTransparentWord);
    ASSERT_EQ(object.LoadFromRecord(1, "p", package::CompressedObjectData(bmp), "bmp", settings),
              0);
    EXPECT_EQ(object.ContentWidth(), 6);
    EXPECT_EQ(object.ContentHeight(), 5);
    EXPECT_EQ(object.BlackTransparent(), 1);
    EXPECT_EQ(object.SubFolders(), 1);
    EXPECT_EQ(object.Motion()->moveType, 0);
    EXPECT_EQ(object.Picture()->GetPixel(0, 0), 0x00AA00u);

    package::Bytes broken = package::CompressedObjectData(bmp);
    // The same object is loaded again after a success, so the checks below also prove that a
    // failed load drops the earlier 6 by 5 picture and doesn't leave it showing.
    broken.resize(broken.size() - 5);
    EXPECT_EQ(object.LoadFromRecord(1, "p", broken, "bmp", ""), 5);
    EXPECT_EQ(object.ContentKind(), CSceneObject::kNone);
    EXPECT_EQ(object.LoadResult(), 5);
    package::Bytes lying = package::CompressedObjectData(bmp);
    // Read low byte first, these bytes give 0x7FFFFFFF, or 2147483647. That is still positive as a
    // signed 32-bit number, so a test for negative sizes alone would let it through.
    lying[10] = 0xFF, lying[11] = 0xFF, lying[12] = 0xFF, lying[13] = 0x7F;  // 2 GB claimed
    EXPECT_EQ(object.LoadFromRecord(1, "p", lying, "bmp", ""), 5);
    // An object without content reports a width of -1, not 0.
    EXPECT_EQ(object.ContentWidth(), -1);
}

TEST(SceneObject, FilePathsAreResolvedOrMissing) {
    TempFolder folder;
    folder.Write("Pics/Sun.bmp", SolidBmp(3, 2, 0xFF8800));
    SceneFixture scene;
    // Only the drive letter is mapped. The path below differs in case from the file on disk, so
    // the lookup has to ignore case even where the file system does not, and SourcePath() then
    // gives the name as it is on disk.
    scene.context.paths.drives['C'] = folder.path();
    CSceneObject object(scene.context);
    package::Bytes path = Text("C:\\PICS\\sun.BMP");
    path.push_back(0);
    ASSERT_EQ(object.LoadFromRecord(1, "p", path, "bmp", ""), 0);
    EXPECT_EQ(object.ContentWidth(), 3);
    EXPECT_EQ(object.SourcePath(), (folder.path() / "Pics/Sun.bmp").string());
    package::Bytes missing = Text("C:\\PICS\\moon.bmp");
    EXPECT_EQ(object.LoadFromRecord(1, "p", missing, "bmp", ""), 1);
    EXPECT_EQ(object.LoadFromRecord(1, "s", missing, "wav", ""), 1);
    EXPECT_EQ(object.LoadFromRecord(1, "m", missing, "avi", ""), 1);
}

TEST(SceneObject, WrappersOfEmbeddedFiles) {
    // Package wrapper: strings in the first 73 bytes, one holding "Package", then three strings
    // around 16 bytes, a length and the picture.
    const package::Bytes bmp = SolidBmp(2, 2, 0x0000FF);
    package::Bytes wrapper(73, 0);
    // The length is given because the text holds a zero byte: built from the bare literal, the
    // string would stop after "xx". It is 2 + 1 + 16 = 19 bytes.
    const std::string tag("xx\0Embedded Package", 19);
    std::copy(tag.begin(), tag.end(), wrapper.begin());
    for (const char* s : {"first", "second"}) {
        // The + 1 copies the terminating zero too, which is what separates one string from the
        // next.
        wrapper.insert(wrapper.end(), s, s + std::strlen(s) + 1);
    }
    wrapper.insert(wrapper.end(), 16, 0x55);
    const char* third = "C:\\tmp\\pic.bmp";
    wrapper.insert(wrapper.end(), third, third + std::strlen(third) + 1);
    const uint32_t n = static_cast<uint32_t>(bmp.size());
    for (int k = 0; k < 4; ++k)
        wrapper.push_back(static_cast<uint8_t>(n >> (8 * k)));
    // The picture starts at 73 + 6 + 7 + 16 + 15 + 4 = 121: the header, two strings, the filler,
    // the third string and the length, each string counted with its zero.
    const size_t fileAt = wrapper.size();
    wrapper.insert(wrapper.end(), bmp.begin(), bmp.end());
    wrapper.push_back(0x99);  // beyond the stated length
    auto file = PackageWrappedFile(wrapper);
    ASSERT_TRUE(file);
    // Comparing addresses shows that the result points into the wrapper and is no copy, so it is
    // valid only while the wrapper lives and is not resized.
    EXPECT_EQ(file->data(), wrapper.data() + fileAt);
    EXPECT_EQ(file->size(), bmp.size());
    // The data counts as a path only up to its first zero: this one is not.
    EXPECT_FALSE(IsFilePathData(wrapper));
    SceneFixture scene;
    CSceneObject object(scene.context);
    // The kind says "gif" while the wrapped bytes are a BMP, so the picture has to be decoded by
    // its content and not by the kind word.
    ASSERT_EQ(object.LoadFromRecord(1, "p", wrapper, "gif", ""), 0);
    EXPECT_EQ(object.Picture()->GetPixel(1, 1), 0x0000FFu);
    package::Bytes cut(wrapper.begin(), wrapper.begin() + static_cast<long>(fileAt) + 3);
    // Only 3 bytes follow the length here. A file shorter than its stated length gives no result,
    // not a shortened one.
    EXPECT_FALSE(PackageWrappedFile(cut));

    // RIFF wrapper: the file starts at "RIFF" and its length stands just before.
    package::Bytes riff = Text("head");
    for (uint8_t b : {8, 0, 0, 0})
        riff.push_back(b);
    const package::Bytes body = Text("RIFFabcdTRAILING");
    riff.insert(riff.end(), body.begin(), body.end());
    // The stated length of 8 covers "RIFFabcd", so both the head and the 8 trailing bytes are
    // dropped.
    auto inner = RiffWrappedFile(riff);
    EXPECT_EQ(std::string(inner.begin(), inner.end()), "RIFFabcd");
    // With "RIFF" at the very start there is no room for a length before it, and the data comes
    // back whole.
    auto whole = RiffWrappedFile(body);
    EXPECT_EQ(whole.size(), body.size());
    package::Bytes huge = Text("head");
    for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF})
        huge.push_back(b);
    huge.insert(huge.end(), body.begin(), body.end());
    // A length beyond the end is ignored, and everything from "RIFF" on is returned, 16 bytes
    // here.
    EXPECT_EQ(RiffWrappedFile(huge).size(), body.size());
}

// The first number becomes originKeys and the second frameTime. A missing second number counts as
// 100, and a missing setting as (0,100).
TEST(SceneObject, ContinueGraphicsSettings) {
    struct Case {
        const char* settings;
        std::pair<int32_t, int32_t> expected;
    };
    const Case cases[] = {
        {"ContinueGraphics(1,250),", {1, 250}},
        {"GraphicMoveType0,ContinueGraphics(0,40),", {0, 40}},
        {"ContinueGraphics(3)", {3, 100}},
        {"nothing", {0, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CSceneObject::ReadContinueGraphics(c.settings), c.expected) << c.settings;
    }
    // An empty setting is filled so that the sequence shows one picture per frame.
    SceneFixture scene(320, 240, 66.7);
    CSceneObject object(scene.context);
    ASSERT_EQ(object.LoadFromRecord(1, "seq", package::SequenceBlob({SolidBmp(2, 2, 1)}),
                                    package::kSequenceKind, ""),
              0);
    // The 66.7 ms of a frame are cut to 66, not rounded to 67. The setting written back is 23
    // characters long: 16 for the word and 7 for "(0,66),".
    EXPECT_EQ(object.OtherData().substr(0, 23), "ContinueGraphics(0,66),");
    EXPECT_EQ(object.Sequence()->frameTime, 66);
    EXPECT_EQ(object.Sequence()->originKeys, 0);
}

TEST(ContinueGraphics, BlobWithAnEmptyEntryEndsWithAnEmptyPicture) {
    SceneFixture scene;
    CSceneObject object(scene.context);
    const package::Bytes blob = package::SequenceBlob(
        {SolidBmp(3, 3, 0x111111), {}, package::CompressedSequenceEntry(SolidBmp(5, 4, 0x333333))});
    ASSERT_EQ(
        object.LoadFromRecord(1, "seq", blob, package::kSequenceKind, "ContinueGraphics(0,100),"),
        0);
    CContinueGraphics& seq = *object.Sequence();
    ASSERT_EQ(seq.Count(), 3);
    EXPECT_EQ(seq.PictureWidth(0), 3);
    // The empty second entry is skipped and the third moves up to index 1. The slot count stays at
    // 3, so the last slot is left over as a 1 by 1 black picture.
    EXPECT_EQ(seq.PictureWidth(1), 5);
    EXPECT_EQ(seq.PictureHeight(1), 4);
    EXPECT_EQ(seq.Picture(1)->GetPixel(0, 0), 0x333333u);
    EXPECT_EQ(seq.PictureWidth(2), 1);
    EXPECT_EQ(seq.Picture(2)->GetPixel(0, 0), 0u);
    EXPECT_EQ(seq.PictureWidth(9), 3);  // out of range: picture 0
    // A damaged count makes no slots beyond the entries present; an undecodable entry is empty.
    package::Bytes lying = package::SequenceBlob({SolidBmp(3, 3, 1), Text("junk")});
    // Bytes 4 to 7 hold the entry count, which now claims far more entries than the two in the
    // blob.
    lying[4] = 0xFF, lying[5] = 0xFF, lying[6] = 0xFF, lying[7] = 0xFF;
    CContinueGraphics other;
    EXPECT_EQ(other.LoadBlob(lying.data(), lying.size(), false, 0, 100), 0);
    EXPECT_EQ(other.Count(), 2);
    EXPECT_EQ(other.PictureWidth(1), 1);
    // Starting one byte late breaks the head of the blob, and the load is refused with 1.
    EXPECT_EQ(other.LoadBlob(lying.data() + 1, lying.size() - 1, false, 0, 100), 1);
}

TEST(ContinueGraphics, FolderSequencesSortByTheirDigits) {
    struct Key {
        const char* path;
        int32_t key;
    };
    // The key joins the digits of the whole path, folders included, and keeps the last five:
    // "2001" and "7" give 20017, and 1234567 gives 34567. A path without digits gets -1.
    const Key keys[] = {{"C:\\Pics\\a10.bmp", 10},
                        {"C:\\2001\\x7.bmp", 20017},
                        {"C:\\img1234567.bmp", 34567},
                        {"C:\\none.bmp", -1}};
    for (const Key& k : keys)
        EXPECT_EQ(CContinueGraphics::SortKey(k.path), k.key) << k.path;

    TempFolder folder;
    // Each colour equals the number in the file name, so the pixels read back below show the
    // order. Sorted as text, a10 would come before a2.
    folder.Write("Seq/a10.bmp", SolidBmp(2, 2, 0x00000A));
    folder.Write("Seq/a2.BMP", SolidBmp(2, 2, 0x000002));
    folder.Write("Seq/a1.bmp", SolidBmp(2, 2, 0x000001));
    folder.Write("Seq/notes.txt", Text("not a picture"));
    // Matches the pattern but cannot be decoded. A folder sequence leaves such a file out, whereas
    // a blob keeps an empty picture for a bad entry.
    folder.Write("Seq/broken.bmp", Text("not a picture either"));
    folder.Write("Seq/Sub/a3.bmp", SolidBmp(2, 2, 0x000003));
    SceneFixture scene;
    scene.context.paths.drives['C'] = folder.path();
    struct Case {
        const char* settings;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"ContinueGraphics(0,100),", {1, 2, 10}},
        {"ContinueGraphics(0,100),SubFolder In,", {1, 2, 3, 10}},
    };
    for (const Case& c : cases) {
        CSceneObject object(scene.context);
        package::Bytes path = Text("C:\\seq\\*.bmp");
        path.push_back(0);
        ASSERT_EQ(object.LoadFromRecord(1, "seq", path, package::kSequenceKind, c.settings), 0);
        std::vector<uint32_t> order;
        for (int i = 0; i < object.Sequence()->Count(); ++i) {
            order.push_back(object.Sequence()->Picture(i)->GetPixel(0, 0));
        }
        EXPECT_EQ(order, c.order) << c.settings;
        // A sequence keeps the pattern as it was written, without the closing zero, while a single
        // picture reports the file it resolved to.
        EXPECT_EQ(object.SourcePath(), "C:\\seq\\*.bmp");
    }
    CSceneObject empty(scene.context);
    package::Bytes nothing = Text("C:\\seq\\*.gif");
    // A pattern that matches nothing gives 5, unlike the 1 of a single missing file.
    EXPECT_EQ(empty.LoadFromRecord(1, "seq", nothing, package::kSequenceKind, ""), 5);
}

// A folder pattern looks at no more directory entries than its cap: of a folder holding more
// pictures than that, only as many as the cap are loaded, each a different one.
TEST(ContinueGraphics, AFolderPatternStopsAtItsEntryCap) {
    constexpr int kFiles = 25;
    TempFolder folder;
    for (int i = 0; i < kFiles; ++i)
        folder.Write("Many/p" + std::to_string(i) + ".bmp", SolidBmp(1, 1, uint32_t(i + 1)));
    base::WindowsPathOptions paths;
    paths.drives['C'] = folder.path();
    paths.useWineDrives = false;
    struct Case {
        int64_t cap;
        int32_t loaded;
    };
    // The caps lie below, one under, exactly at and above the 25 files, so an error of one at the
    // limit shows up.
    const Case cases[] = {{10, 10}, {kFiles - 1, kFiles - 1}, {kFiles, kFiles}, {40, kFiles}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        CContinueGraphics sequence;
        // The cap has to be set before LoadFolder, which reads the directory.
        sequence.maxFolderEntries = c.cap;
        ASSERT_EQ(sequence.LoadFolder("C:\\Many\\*.bmp", false, 0, 100, 32, paths), 0);
        EXPECT_EQ(sequence.Count(), std::min<int64_t>(c.cap, kFiles));
        std::set<uint32_t> colours;
        for (int32_t i = 0; i < sequence.Count(); ++i)
            colours.insert(sequence.Picture(i)->GetPixel(0, 0));
        // Every file has its own colour, so as many colours as pictures means that none was loaded
        // twice.
        EXPECT_EQ(colours.size(), size_t(sequence.Count()));
    }
}

TEST(SceneObject, TextAndClockRecords) {
    package::LogFont font;
    font.height = -16;
    font.faceName = base::Utf8ToCp932("ＭＳ ゴシック");
    SceneFixture scene;
    CSceneObject text(scene.context);
    ASSERT_EQ(
        text.LoadFromRecord(
            1, "t", package::TextObjectData(font, 0x0000FF, 0x00FF00, base::Utf8ToCp932("日本語")),
            "strings", ""),
        0);
    EXPECT_EQ(text.ContentKind(), CSceneObject::kText);
    // Three full-width characters at a height of 16 take about 48 pixels. The bound of 30 leaves
    // room for a substitute font.
    EXPECT_GT(text.ContentWidth(), 30);
    EXPECT_EQ(text.Text()->BackPixel(), 0x00FF00u);
    CSceneObject clock(scene.context);
    ASSERT_EQ(clock.LoadFromRecord(1, "c", package::ClockObjectData(font, 0xFFFFFF, 0, 6), "watch",
                                   std::string(package::kBlackTransparentWord)),
              0);
    EXPECT_EQ(clock.ContentKind(), CSceneObject::kClock);
    EXPECT_EQ(clock.Clock()->clockFormat, 6);
    EXPECT_EQ(clock.Clock()->autoBackColour, 1);
    // Format 6 loads above, while 8, -1 and 100 are refused with 5, so the range is checked at
    // both ends.
    for (int32_t format : {8, -1, 100}) {
        CSceneObject bad(scene.context);
        EXPECT_EQ(
            bad.LoadFromRecord(1, "c", package::ClockObjectData(font, 0, 0, format), "watch", ""),
            5)
            << format;
    }
}

}  // namespace
}  // namespace velmora::scene
