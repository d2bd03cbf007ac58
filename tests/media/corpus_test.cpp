// Real files made by other people's tools: the good ones open and play, the broken ones are
// refused with a code, and nothing crashes or hangs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/movie.h"
#include "media/sound.h"
#include "media/sound_font.h"
#include "media_fixtures.h"

namespace velmora::media {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpora = VELMORA_CORPORA_DIR;

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& group) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() == group)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Opens, draws at the ends and the middle, plays a moment; returns the open code.
int ExerciseMovie(const fs::path& path, testing::WavListener& listener) {
    CMovie movie(listener.services);
    const int code = movie.OpenFile(path);
    if (code != 0)
        return code;
    EXPECT_GT(movie.Width(), 0) << path;
    EXPECT_GT(movie.Height(), 0) << path;
    EXPECT_GT(movie.Length(), 0) << path;
    render::CSurface target;
    target.CreateBlank(64, 48, 32);
    const render::Rect destination{0, 0, 64, 48};
    const render::Rect source{0, 0, movie.Width(), movie.Height()};
    for (int p : {0, movie.Length() / 2, movie.Length() - 1, movie.Length() / 3, 0})
        movie.DrawFrame(target, destination, source, false, p, 1.0f, 0, 0);
    movie.Play(movie.Length() / 2, 0, 0);
    listener.Listen(50);
    movie.DrawFrame(target, destination, source, false, 1, 1.0f, 0, 0);
    movie.StopAt(0);
    return code;
}

int ExerciseSound(const fs::path& path, testing::WavListener& listener) {
    CSound sound(listener.services);
    const int code = sound.OpenFile(path);
    if (code != 0)
        return code;
    EXPECT_GT(sound.Length(), 0) << path;
    sound.Play(sound.Length() / 2, 0, 0);
    listener.Listen(50);
    sound.StopAt(0);
    return code;
}

class Corpus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::is_directory(kCorpora))
            GTEST_SKIP() << "no corpora beside the clone";
    }
    testing::WavListener listener;
};

TEST_F(Corpus, RealMoviesOpenAndPlay) {
    const auto files = FilesIn(kCorpora / "movie", "g");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        // A QuickTime file with sound only is a sound, not a movie.
        const bool soundOnly = path.filename() == "surge-2-16-B-ima4.mov";
        EXPECT_EQ(ExerciseMovie(path, listener), soundOnly ? movie_result::kCannotOpen : 0) << path;
        if (soundOnly) {
            EXPECT_EQ(ExerciseSound(path, listener), 0) << path;
        }
    }
}

TEST_F(Corpus, QuestionableMoviesDoNotCrash) {
    for (const auto& path : FilesIn(kCorpora / "movie", "q")) {
        const int code = ExerciseMovie(path, listener);
        EXPECT_TRUE(code == 0 || code == movie_result::kCannotOpen) << path << ": " << code;
    }
}

TEST_F(Corpus, BrokenMoviesAreRefused) {
    const auto files = FilesIn(kCorpora / "movie", "b");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files)
        EXPECT_EQ(ExerciseMovie(path, listener), movie_result::kCannotOpen) << path;
}

TEST_F(Corpus, RealSoundsOpenAndPlay) {
    const auto files = FilesIn(kCorpora / "sound", "g");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files)
        EXPECT_EQ(ExerciseSound(path, listener), 0) << path;
}

TEST_F(Corpus, BrokenSoundsAreRefused) {
    const auto files = FilesIn(kCorpora / "sound", "b");
    ASSERT_FALSE(files.empty());
    // Samples cut off after 944 of the 17640 bytes the header gives (32-bit mono at 44100 Hz,
    // data from byte 80): what is there plays, and that is the sound's length.
    const fs::path cutShort = "test-44100Hz-le-1ch-4bytes-early-eof.wav";
    for (const auto& path : files) {
        if (path.filename() == cutShort)
            continue;
        EXPECT_EQ(ExerciseSound(path, listener), sound_result::kCannotPlay) << path;
    }
    CSound cut(listener.services);
    EXPECT_EQ(cut.OpenFile(kCorpora / "sound/wav/b" / cutShort), sound_result::kOpened);
    EXPECT_EQ(cut.Length(), (1024 - 80) * 1000 / (44100 * 4));
    for (const auto& path : FilesIn(kCorpora / "sound", "q")) {
        const int code = ExerciseSound(path, listener);
        EXPECT_TRUE(code == 0 || code == sound_result::kCannotPlay) << path << ": " << code;
    }
}

TEST_F(Corpus, MidiFilesPlayOrFailCleanly) {
    if (!FindSoundFont())
        GTEST_SKIP() << "no SoundFont installed";
    for (const auto& path : FilesIn(kCorpora / "midi", "g")) {
        // The files of every instrument run for minutes; playing them here would be slow.
        if (path.filename().string().starts_with("test-all-"))
            continue;
        EXPECT_EQ(ExerciseSound(path, listener), 0) << path;
    }
    for (const auto& path : FilesIn(kCorpora / "midi", "q"))
        EXPECT_EQ(ExerciseSound(path, listener), 0) << path;
    // Broken songs either play what can be read or are refused.
    for (const auto& path : FilesIn(kCorpora / "midi", "b")) {
        const int code = ExerciseSound(path, listener);
        EXPECT_TRUE(code == 0 || code == sound_result::kCannotPlay) << path << ": " << code;
    }
    // Its only event, the end of the track, comes at tick 0: a song that tells no length lasts
    // one second, as every sound does.
    CSound empty(listener.services);
    EXPECT_EQ(empty.OpenFile(kCorpora / "midi/g/test-empty.mid"), sound_result::kOpened);
    EXPECT_EQ(empty.Length(), 1000);
    CSound notMidi(listener.services);
    EXPECT_EQ(notMidi.OpenFile(kCorpora / "midi/b/test-not-a-midi-file.mid"),
              sound_result::kCannotPlay);
}

}  // namespace
}  // namespace velmora::media
