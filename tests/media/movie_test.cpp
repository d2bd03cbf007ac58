#include "media/movie.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <random>

#include "../package/thread_room.h"
#include "media/media_services.h"
#include "media_fixtures.h"

namespace velmora::media {
namespace {

using testing::Clip;
using testing::ClipFormat;
using testing::FrameNumber;

class MovieFormat : public ::testing::TestWithParam<ClipFormat> {
  protected:
    void SetUp() override {
        path = Clip(GetParam());
        if (path.empty())
            GTEST_SKIP() << "ffmpeg cannot make " << GetParam().name;
        ASSERT_EQ(movie.OpenFile(path), movie_result::kOpened);
    }
    int Shown(std::int32_t position) {
        render::CSurface target;
        target.CreateBlank(movie.Width(), movie.Height(), 32);
        const render::Rect all{0, 0, movie.Width(), movie.Height()};
        movie.DrawFrame(target, all, all, false, position, 1.0f, 0, 0);
        return FrameNumber(target);
    }
    testing::WavListener listener;
    CMovie movie{listener.services};
    std::filesystem::path path;
};

TEST_P(MovieFormat, OpensWithItsSizeLengthAndFirstFrame) {
    EXPECT_EQ(movie.Width(), 160);
    EXPECT_EQ(movie.Height(), 120);
    EXPECT_EQ(movie.frameInfo.width, 160);
    EXPECT_EQ(movie.frameInfo.height, 120);
    EXPECT_NEAR(movie.Length(), 4000, 100);  // some formats add their audio's preroll
    // Opening already puts frame 0 in the frame surface, but -1 says that no position has been
    // shown yet.
    EXPECT_EQ(movie.lastShown, -1);
    // 0 would mean an extension that is not in the movie list.
    EXPECT_GT(movie.extensionIndex, 0);
    EXPECT_EQ(FrameNumber(movie.frameSurface), 0);
    EXPECT_FALSE(movie.IsRunning());
}

TEST_P(MovieFormat, DrawsTheFrameDisplayedAtEachPosition) {
    // Forward, backward, both edges of a frame's 40 ms, across key frames and repeated.
    const int positions[] = {0,    39,   40,   79,   80,  1000, 1039, 1960, 500,  499,
                             41,   2480, 2481, 3000, 120, 3999, 3960, 3959, 1,    2000,
                             1999, 3560, 400,  439,  440, 1240, 1279, 3000, 2999, 0};
    // For example, 39 gives frame 0 and 40 gives frame 1; 3999 gives 99.
    for (int p : positions)
        EXPECT_EQ(Shown(p), std::min(p / 40, 99)) << "at " << p << " ms";
}

TEST_P(MovieFormat, RandomSeeksMatchSequentialDecoding) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(4);
    // Both bounds are inclusive, and Length() itself is already outside. A format may be a little
    // longer than its 100 frames, so the expected frame is capped: 4050 / 40 = 101 becomes 99.
    std::uniform_int_distribution<int> pick(0, movie.Length() - 1);
    int wrong = 0;
    for (int i = 0; i < 60; ++i) {
        const int p = pick(random);
        if (Shown(p) != std::min(p / 40, 99))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_P(MovieFormat, OutsideTheLengthShowsTheLastFrame) {
    const int last = 99;  // the clip's last frame
    EXPECT_EQ(Shown(movie.Length()), last);
    EXPECT_EQ(Shown(100000), last);
    // A negative position also gives the last frame, not the first, and is recorded as Length() -
    // 1 like one past the end.
    EXPECT_EQ(Shown(-5), last);
    EXPECT_EQ(movie.lastShown, movie.Length() - 1);
}

TEST_P(MovieFormat, SamePositionTwiceDecodesOnce) {
    Shown(2000);
    // Read after the first draw, so the frames decoded to reach 2000 do not count.
    const auto decoded = movie.DecodedFrames();
    Shown(2000);
    EXPECT_EQ(movie.DecodedFrames(), decoded);
    // A position inside the same frame needs no new decode either.
    Shown(2010);
    EXPECT_EQ(movie.DecodedFrames(), decoded);
}

TEST_P(MovieFormat, OpensFromMemoryLikeFromTheFile) {
    const auto bytes = testing::ReadFile(path);
    CMovie fromMemory(listener.services);
    ASSERT_EQ(fromMemory.OpenBytes(bytes.data(), bytes.size()), movie_result::kOpened);
    EXPECT_EQ(fromMemory.Length(), movie.Length());
    EXPECT_EQ(fromMemory.extensionIndex, 0);
    EXPECT_TRUE(fromMemory.tempPath.empty());
    render::CSurface target;
    target.CreateBlank(160, 120, 32);
    const render::Rect all{0, 0, 160, 120};
    fromMemory.DrawFrame(target, all, all, false, 1234, 1.0f, 0, 0);
    EXPECT_EQ(FrameNumber(target), 30);
}

// The name becomes the suffix of the test names. GoogleTest takes only letters, digits and
// underscores there and wants no duplicates, so a new clip format needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Clips, MovieFormat, ::testing::ValuesIn(testing::ClipFormats()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Movie, KeepsPlayingAFileRemovedAfterOpening) {
    const auto original = Clip(testing::ClipFormats()[1]);
    ASSERT_FALSE(original.empty());
    const auto copy = testing::ScratchFolder() / "removed.avi";
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    testing::WavListener listener;
    CMovie movie(listener.services);
    ASSERT_EQ(movie.OpenFile(copy), 0);
    std::filesystem::remove(copy);
    render::CSurface target;
    target.CreateBlank(160, 120, 32);
    const render::Rect all{0, 0, 160, 120};
    movie.DrawFrame(target, all, all, false, 3000, 1.0f, 0, 0);
    EXPECT_EQ(FrameNumber(target), 75);
}

TEST(Movie, RefusesWhatIsNoMovie) {
    testing::WavListener listener;
    const auto garbage = testing::ScratchFolder() / "garbage.avi";
    {
        std::ofstream file(garbage, std::ios::binary);
        file << "RIFF\x10\0\0\0AVI LIST this is not a movie at all";
    }
    const auto sound = testing::Sound("only_sound.wav", {"-c:a", "pcm_s16le"});
    const std::filesystem::path paths[] = {garbage, testing::ScratchFolder() / "missing.avi",
                                           testing::ScratchFolder(), sound};
    for (const auto& path : paths) {
        CMovie movie(listener.services);
        EXPECT_EQ(movie.OpenFile(path), movie_result::kCannotOpen) << path;
        EXPECT_FALSE(movie.IsOpen());
        EXPECT_EQ(movie.Length(), 0);
        // A closed movie ignores everything.
        render::CSurface target;
        target.CreateBlank(8, 8, 32);
        EXPECT_EQ(movie.DrawFrame(target, {0, 0, 8, 8}, {0, 0, 8, 8}, false, 0, 1.0f, 0, 0), 0);
        EXPECT_EQ(movie.Play(0, 0, 0), 0);
        EXPECT_EQ(movie.StopAt(0), 0);
    }
    CMovie empty(listener.services);
    EXPECT_EQ(empty.OpenBytes(nullptr, 0), movie_result::kCannotOpen);
}

TEST(Movie, WithoutADisplayObjectNothingOpens) {
    const auto path = Clip(testing::ClipFormats()[0], 64, 48, 1, false);
    ASSERT_FALSE(path.empty());
    testing::WavListener listener;
    MediaServices noDisplay = listener.services;
    noDisplay.devices.displayCount = 0;
    CMovie movie(noDisplay);
    const std::int32_t code = movie.OpenFile(path);
    EXPECT_EQ(code, movie_result::kNoDisplay);
    EXPECT_EQ(movie.result, movie_result::kNoDisplay);
    EXPECT_FALSE(movie.IsOpen());
}

TEST(Movie, ItsPicturesCountAgainstTheBudget) {
    const auto path = Clip(testing::ClipFormats()[0], 160, 120, 1, true);
    ASSERT_FALSE(path.empty());
    constexpr std::uint64_t kSurface = 160 * 120 * 4;  // the frame surface alone
    struct Case {
        const char* what;
        std::uint64_t limit;
        std::int32_t code;
    };
    const Case cases[] = {
        // Below 7 bytes a pixel the picture is refused before it is decoded.
        {"not the picture's 7 bytes a pixel", 160 * 120 * 7 - 1, movie_result::kCannotOpen},
        // The surface and three pictures of 1.5 bytes a pixel (4:2:0) take 8.5 bytes a pixel.
        {"not its surface and decoded pictures", kSurface * 2, movie_result::kCannotOpen},
        {"room enough", 64 << 20, movie_result::kOpened},
    };
    testing::WavListener listener;
    for (const Case& c : cases) {
        base::MemoryBudget budget(c.limit);
        CMovie movie(listener.services);
        movie.SetMemoryBudget(&budget);
        EXPECT_EQ(movie.OpenFile(path), c.code) << c.what;
        if (c.code == movie_result::kOpened) {
            EXPECT_GT(budget.Used(), kSurface) << c.what;  // the surface, pictures and sound
        } else {
            EXPECT_FALSE(movie.IsOpen()) << c.what;
            EXPECT_EQ(budget.Used(), 0u) << c.what;
        }
        movie.CloseMovie();
        EXPECT_EQ(budget.Used(), 0u) << c.what;
    }
}

// A stream may keep many pictures as references (16 here, the most H.264 allows): every one of
// them counts against the budget while the decoder keeps it, and a budget that cannot hold them
// stops the decoding instead of letting FFmpeg allocate them. Large pictures decode on several
// threads, which take their pictures from the budget at the same time.
TEST(Movie, EveryPictureTheDecoderKeepsCountsAgainstTheBudget) {
    constexpr int kFrames = 50, kReferences = 16;
    struct Case {
        int width;
        int height;
    };
    const Case cases[] = {{64, 48}, {640, 368}};
    testing::WavListener listener;
    // Shows every frame in turn; the most the budget held meanwhile.
    const auto playThrough = [](CMovie& movie, const base::MemoryBudget& budget) {
        std::uint64_t most = budget.Used();
        for (int frame = 0; frame < kFrames; ++frame) {
            movie.Seek(frame * 40);
            most = std::max(most, budget.Used());
        }
        return most;
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        const auto path = testing::ScratchFolder() / ("references" + size + ".avi");
        ASSERT_TRUE(
            testing::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=" + size + ":r=25:d=2", "-c:v",
                                "libx264", "-refs", std::to_string(kReferences), "-bf", "0", "-g",
                                "250", "-pix_fmt", "yuv420p", path.string()}));
        const std::uint64_t pixels = std::uint64_t(c.width) * std::uint64_t(c.height);
        const std::uint64_t surface = pixels * 4;
        const std::uint64_t picture = pixels * 3 / 2;  // 4:2:0, before any padding

        // The references and the picture decoded after them are all held at once.
        base::MemoryBudget unbounded(base::MemoryBudget::kUnlimited);
        {
            CMovie movie(listener.services);
            movie.SetMemoryBudget(&unbounded);
            ASSERT_EQ(movie.OpenFile(path), movie_result::kOpened);
            EXPECT_GE(playThrough(movie, unbounded), surface + (kReferences + 1) * picture);
        }
        EXPECT_EQ(unbounded.Used(), 0u);

        // Room to open and play with a few pictures (twice their size, for the padding), not for
        // the references: the movie opens, the pictures the budget cannot hold are not decoded,
        // and the budget is never passed.
        base::MemoryBudget budget(surface + 6 * 2 * picture);
        {
            CMovie movie(listener.services);
            movie.SetMemoryBudget(&budget);
            ASSERT_EQ(movie.OpenFile(path), movie_result::kOpened);
            EXPECT_LE(playThrough(movie, budget), budget.Limit());
            EXPECT_LT(movie.DecodedFrames(), kFrames);
        }
        EXPECT_EQ(budget.Used(), 0u);
    }
}

// A picture whose rows cannot be converted into the surface in place (a width that is no
// multiple of 32) is converted through rows of its own, 4 bytes a pixel more: a budget that holds
// the surface and the pictures but not those rows refuses that movie, not one of a width that
// needs none.
TEST(Movie, TheRowsAPictureIsConvertedThroughCountAgainstTheBudget) {
    // Below the size from which decoding takes threads, so three pictures is all it holds.
    constexpr int kHeight = 320;
    testing::WavListener listener;
    struct Case {
        int width;
        std::int32_t code;
    };
    const Case cases[] = {{448, movie_result::kOpened}, {458, movie_result::kCannotOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const auto path = Clip(testing::ClipFormats()[0], c.width, kHeight, 1, false);
        ASSERT_FALSE(path.empty());
        const std::uint64_t pixels = std::uint64_t(c.width) * kHeight;
        // The surface (4 bytes a pixel) and three 4:2:0 pictures with room for their padding,
        // but less than the 4 bytes a pixel of the conversion's rows on top.
        base::MemoryBudget budget(pixels * 4 + 3 * pixels * 2 + pixels);
        CMovie movie(listener.services);
        movie.SetMemoryBudget(&budget);
        EXPECT_EQ(movie.OpenFile(path), c.code);
        EXPECT_LE(budget.Used(), budget.Limit());
    }
}

TEST(Movie, ExtensionIndexFollowsTheMovieList) {
    // Indexes start at 1 and letter case does not matter; 0 stands for an extension not in the
    // list, or none.
    const std::pair<const char*, int> cases[] = {{"a.avi", 1},  {"b.ASF", 2}, {"c.mpg", 3},
                                                 {"d.Mpeg", 4}, {"e.mov", 5}, {"f.qt", 6},
                                                 {"g.wmv", 0},  {"h", 0}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(MovieExtensionIndex(name), index) << name;
}

// A movie whose pictures the budget cannot hold is refused before any picture of its declared
// size is made, also by the decoders that probe the stream while it opens: the process grows by
// far less than one 8192 x 8192 picture (96 MiB in YUV 4:2:0).
TEST(Movie, AMovieTooLargeForTheBudgetIsRefusedBeforeItsPicturesAreMade) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the sanitizer's own bookkeeping hides the growth of the process";
#endif
    const std::filesystem::path path = testing::ScratchFolder() / "huge.mp4";
    ASSERT_TRUE(
        testing::RunFfmpeg({"-f", "lavfi", "-i", "color=black:s=8192x8192:r=1", "-frames:v", "2",
                            "-c:v", "libx264", "-preset", "ultrafast", path.string()}));
    constexpr long kPictureKb = 8192L * 8192L * 3 / 2 / 1024;
    testing::WavListener listener;
    EXPECT_EXIT(
        {
            const auto peakKb = [] {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                return usage.ru_maxrss;
            };
            const long before = peakKb();
            base::MemoryBudget budget(64 << 20);
            CMovie movie(listener.services);
            movie.SetMemoryBudget(&budget);
            const bool refused = movie.OpenFile(path) == movie_result::kCannotOpen;
            std::_Exit(refused && peakKb() - before < kPictureKb / 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmora::media
