/*
 * Runs the loader against real files in temporary folders: first building scene objects from
 * pictures, sounds and movies, then making private working copies. A failed build still hands back
 * an object, so those tests read LoadResult() and check that no picture, sound or movie is
 * attached. A failed copy comes back as an error with a message instead. Copies go to the folder
 * named by VELMORA_WORK_DIR, which is process-wide state, so the variable is set before the first
 * Make and cleared at the end.
 */
#include "loader/file_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../base/fifo_release.h"
#include "package/work_writer.h"

#include "loader/working_copy.h"
#include "loader_fixture.h"
#include "media/media_services.h"
#include "platform/audio_output.h"
#include "platform/wav_header.h"

namespace velmora::loader {
namespace {

using testing_support::TempFolder;

TEST(FileObject, OpensPicturesByTheirOwnPath) {
    TempFolder folder;
    // A path of this system: no drive, no backslash, upper-case letters and a non-ASCII name.
    std::filesystem::path path = folder / "Ünder Case/写真 A.BMP";
    // WriteFile also creates the parent folder, so the non-ASCII directory needs no step of its
    // own.
    testing_support::WriteFile(path, testing_support::SolidBmp(7, 5, 0x00112233));
    scene::SceneContext context;
    auto object = BuildFileObject(context, path.string(), "bmp");
    ASSERT_EQ(object->LoadResult(), 0);
    EXPECT_EQ(object->ContentKind(), scene::CSceneObject::kPicture);
    EXPECT_EQ(object->Id(), 2);
    EXPECT_EQ(object->Name(), path.string());
    EXPECT_EQ(object->Kind(), "bmp");
    ASSERT_TRUE(object->Picture());
    EXPECT_EQ(object->Picture()->Width(), 7);
    // Column 3, row 2 is the centre of the 7 by 5 picture.
    EXPECT_EQ(object->Picture()->GetPixel(3, 2), 0x00112233u);
    EXPECT_TRUE(object->Motion());  // every visual object moves
}

TEST(FileObject, UnreadableFilesFailTheBuild) {
    TempFolder folder;
    // Five bytes end inside the 14-byte BMP file header, so the signature is right but nothing
    // after it can be read.
    testing_support::WriteFile(folder / "broken.bmp", {'B', 'M', 1, 2, 3});
    const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    scene::SceneContext context;
    // With services present, the missing sound fails because of its file; without them even a good
    // WAV is refused, as the next test shows.
    context.media = &silent.services;
    for (const char* name : {"broken.bmp", "missing.bmp"}) {
        auto picture = BuildFileObject(context, (folder / name).string(), "bmp");
        EXPECT_NE(picture->LoadResult(), 0) << name;
        EXPECT_FALSE(picture->Picture()) << name;
    }
    auto sound = BuildFileObject(context, (folder / "missing.wav").string(), "wav");
    EXPECT_NE(sound->LoadResult(), 0);
}

TEST(FileObject, MoviesAndSoundsOpenOnlyWithMediaServices) {
    TempFolder folder;
    // One channel of 16-bit samples at 8000 Hz takes 16000 bytes a second, so 1600 bytes last 100
    // ms. The size given to the header must match the silence appended below.
    const auto header = platform::WavHeader({platform::kWavPcm, 1, 8000, 16}, 1600);
    std::vector<uint8_t> wav(header.begin(), header.end());
    wav.resize(wav.size() + 1600, 0);  // 100 ms of silence
    testing_support::WriteFile(folder / "quiet.wav", wav);
    testing_support::WriteFile(folder / "noise.avi", {1, 2, 3, 4});
    const media::OwnedMediaServices silent(platform::OpenAudioOutput("null"));
    struct Case {
        const char* name;
        const char* kind;
        int32_t withoutServices;
        int32_t withServices;
    };
    const Case cases[] = {
        {"quiet.wav", "wav", media::sound_result::kCannotPlay, 0},
        {"noise.avi", "avi", media::movie_result::kNoDisplay, media::movie_result::kCannotOpen},
    };
    for (const Case& c : cases) {
        // A fresh context for each case starts without media services, so the first build shows
        // the refusal and the second, after media is set, the real attempt to open.
        scene::SceneContext context;
        auto refused = BuildFileObject(context, (folder / c.name).string(), c.kind);
        EXPECT_EQ(refused->LoadResult(), c.withoutServices) << c.name;
        EXPECT_FALSE(refused->Sound() || refused->Movie()) << c.name;
        context.media = &silent.services;
        auto built = BuildFileObject(context, (folder / c.name).string(), c.kind);
        EXPECT_EQ(built->LoadResult(), c.withServices) << c.name;
    }
    EXPECT_EQ(silent.output->Mixer().StreamCount(), 0u);  // the objects took their streams along
}

TEST(WorkingCopy, CopiesPrivatelyAndRemovesTheCopy) {
    TempFolder folder, work;
    setenv("VELMORA_WORK_DIR", work.Path().c_str(), 1);
    std::filesystem::path source = folder / "mine.sav";
    testing_support::WriteFile(source, {1, 2, 3, 4});
    // Declared outside the block so that the path can still be checked once the copy is gone.
    std::filesystem::path copyPath;
    {
        auto made = WorkingCopy::Make(source);
        ASSERT_TRUE(made.has_value());
        // Moving the copy out of the result must leave the file in place: its size is read
        // afterwards.
        WorkingCopy copy = std::move(made).value();
        copyPath = copy.Path();
        // The expected folder is made canonical because the temporary directory may itself be
        // reached through a symbolic link.
        EXPECT_EQ(copyPath.parent_path(), std::filesystem::canonical(work.Path()));
        EXPECT_EQ(std::filesystem::file_size(copyPath), 4u);
        // Made from the same source while the first copy still exists, so the two need different
        // names.
        auto second = WorkingCopy::Make(source);
        ASSERT_TRUE(second.has_value());
        EXPECT_NE(second->Path(), copyPath);
    }
    EXPECT_FALSE(std::filesystem::exists(copyPath));
    EXPECT_TRUE(std::filesystem::exists(source));

    auto missing = WorkingCopy::Make(folder / "gone.sav");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message.find("gone.sav"), std::string::npos);
    unsetenv("VELMORA_WORK_DIR");
}

// The copy holds the user's file byte for byte, also past what one read takes; a pipe or device
// named as the Work is refused with its reason, and leaves nothing in the private folder.
TEST(WorkingCopy, CopiesWholeRegularFilesOnlyAndLeavesNothingOnFailure) {
    TempFolder folder, work;
    setenv("VELMORA_WORK_DIR", work.Path().c_str(), 1);
    // 1048576 + 4099 bytes is no multiple of a usual block size, so the last read comes up short.
    std::vector<uint8_t> large((1 << 20) + 4099);
    for (size_t i = 0; i < large.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern so that a repeated
        // or swapped block shows. Byte 0 is 0, while byte 4096 is 28672 + 16, which truncates to
        // 16.
        large[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    testing_support::WriteFile(folder / "large.sav", large);
    {
        auto made = WorkingCopy::Make(folder / "large.sav");
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(package::ReadFileBytes(made->Path()), large);
    }
    const std::filesystem::path pipe = folder / "pipe.sav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Reading /dev/zero never reaches an end, and the link gives it an ordinary-looking name, so
    // the refusal has to rest on what the link leads to.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.sav");
    struct Case {
        std::filesystem::path source;
        const char* reason;
    };
    const Case cases[] = {{pipe, "pipe"}, {folder / "zero.sav", "is a device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.string());
        // Empty until the lambda assigns it, which lets the result outlive the call and shows
        // whether Make returned.
        std::optional<base::Expected<WorkingCopy, WorkingCopy::Error>> made;
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // plain open here could hang the test.
        EXPECT_TRUE(velmora::testing::ReturnsWithoutAWriter(
            pipe, [&] { made = WorkingCopy::Make(c.source); }));
        ASSERT_TRUE(made.has_value());
        ASSERT_FALSE(made->has_value());
        const std::string& message = made->error().message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    for (const auto& entry : std::filesystem::directory_iterator(work.Path())) {
        // rfind with position 0 matches at the start of the name alone, so this tests for the
        // prefix "work-"; other entries in the folder are accepted.
        EXPECT_EQ(entry.path().filename().string().rfind("work-", 0), std::string::npos)
            << entry.path();
    }
    unsetenv("VELMORA_WORK_DIR");
}

}  // namespace
}  // namespace velmora::loader
