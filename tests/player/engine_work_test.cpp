#include <gtest/gtest.h>

#include "base/file_time.h"

#include "engine_fixture.h"
#include "package/table_sections.h"
#include "package/work_package.h"

namespace velmora::player {
namespace {

using namespace velmora::testing_support;

constexpr uint32_t kBackgroundPixel = 0x00102040;  // COLORREF 0x00402010
constexpr uint32_t kRed = 0x00FF0000;

// A 160 x 120 Work at 10 frames per second: a red 20 x 10 picture moving in a straight line from
// the centre (frame 1) to 40 pixels right of it (frame 11), over a colour background.
package::WorkContent MovingPictureWork() {
    package::WorkContent work;
    work.environment = {{Environment(20, 160, 120, "10")}};
    work.objects = {{ColourBackground(0, 0x00402010), Picture(1, "red", 20, 10, kRed)}};
    work.world = {
        {{0, "event", "red", "", ShowAt(0, 0, 0) + ShowAt(1, 0, 0) + ShowAt(11, 40, 0), {}}}};
    return work;
}

TEST(EngineWork, PlaysAPictureAlongItsKeys) {
    PrivateRun run;
    TempFolder folder;
    std::filesystem::path spv = folder / "moving.spv";
    WriteWork(spv, MovingPictureWork());

    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    OpenOutcome opened = player.Open(spv.string());
    ASSERT_TRUE(opened.opened) << opened.loadResult << " " << opened.message;
    PlaybackState& state = player.Engine().state;
    EXPECT_EQ(state.currentFrame, 1);
    EXPECT_EQ(state.firstFrame, 1);
    EXPECT_EQ(state.lastFrame, 20);
    EXPECT_DOUBLE_EQ(state.msPerFrame, 100.0);
    EXPECT_EQ(state.contentWidth, 160);
    EXPECT_EQ(state.contentHeight, 120);
    EXPECT_EQ(player.Engine().Scene().work.author, "author");

    // The picture's centre is at the canvas centre (80, 60) plus the keyed offset: 4 pixels per
    // frame between frames 1 and 11.
    struct Case {
        int32_t frame;
        int32_t centreX;
    } cases[] = {{1, 80}, {6, 100}, {11, 120}, {15, 120}};
    for (const Case& c : cases) {
        int result = 0;
        const render::CSurface* picture = player.StepTo(c.frame, result);
        ASSERT_NE(picture, nullptr) << c.frame << " result " << result;
        EXPECT_EQ(state.currentFrame, c.frame);
        EXPECT_EQ(picture->GetPixel(c.centreX, 60), kRed) << c.frame;
        EXPECT_EQ(picture->GetPixel(c.centreX - 8, 57), kRed) << c.frame;
        EXPECT_EQ(picture->GetPixel(c.centreX - 14, 60), kBackgroundPixel) << c.frame;
        EXPECT_EQ(picture->GetPixel(c.centreX + 14, 60), kBackgroundPixel) << c.frame;
        EXPECT_EQ(picture->GetPixel(c.centreX, 68), kBackgroundPixel) << c.frame;
        EXPECT_EQ(picture->GetPixel(2, 2), kBackgroundPixel) << c.frame;
    }
}

TEST(EngineWork, TheViewShowsTheCanvasCentredAndZoomed) {
    PrivateRun run;
    TempFolder folder;
    std::filesystem::path spv = folder / "moving.spv";
    WriteWork(spv, MovingPictureWork());
    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    ASSERT_TRUE(player.SetView(400, 300, 2.0).Ready());
    ASSERT_TRUE(player.Open(spv.string()).opened);
    player.Engine().Presenter().SetWindowColour(0x00ABCDEF);
    int result = 0;
    const render::CSurface* view = player.StepTo(1, result);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Width(), 400);
    // 320 x 240 centred in 400 x 300: from (40, 30); the canvas centre lands at (200, 150).
    EXPECT_EQ(view->GetPixel(200, 150), kRed);
    EXPECT_EQ(view->GetPixel(45, 35), kBackgroundPixel);
    EXPECT_EQ(view->GetPixel(39, 150), 0x00ABCDEFu);
    EXPECT_EQ(view->GetPixel(360, 270), 0x00ABCDEFu);
}

// A Work whose object table holds an object that cannot be built (its file is nowhere) and two
// objects of the same name; its world table names an object that does not exist.
package::WorkContent WorkWithUnusableRecords() {
    package::WorkContent work;
    work.environment = {{Environment(30, 160, 120, "20")}};
    package::ObjectRecord broken{
        3, "broken", package::ToBytes(std::string("C:\\nowhere\\gone.bmp") + '\0'), "bmp", ""};
    work.objects = {{Picture(9, "twin", 4, 4, 0x0000FF00), broken, Picture(5, "twin", 4, 4, kRed),
                     ColourBackground(7, 0)}};
    std::string script = ShowAt(0, 0, 0) + ShowAt(1, 0, 0);
    work.world = {{{4, "a", "ghost", "", script, {}},
                   {2, "b", "twin", "", script, {}},
                   {8, "c", "broken", "", script, {}}}};
    return work;
}

int32_t CountRecords(const std::filesystem::path& file, bool objects) {
    if (objects) {
        package::ObjectTableSection section;
        section.Open(file);
        return section.RecordCount();
    }
    package::WorldTableSection section;
    section.Open(file);
    return section.RecordCount();
}

TEST(EngineWork, UnusableRecordsAreDeletedFromTheCacheAndPassesRestart) {
    PrivateRun run;
    TempFolder folder;
    std::filesystem::path spv = folder / "records.spv";
    WriteWork(spv, WorkWithUnusableRecords());
    // A package time long past: the load's writes to the cache are surely in another second.
    ASSERT_TRUE(base::SetFileModifiedSeconds(spv, 1000000000));
    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    OpenOutcome opened = player.Open(spv.string());
    ASSERT_TRUE(opened.opened) << opened.message;

    const loader::Scene& scene = player.Engine().Scene();
    EXPECT_TRUE(scene.work.extracted);
    ASSERT_EQ(scene.items.size(), 3u);  // twin, twin and the background record; broken is gone
    for (const auto& item : scene.items) {
        EXPECT_NE(item->Name(), "broken");
    }
    ASSERT_EQ(scene.tracks.size(), 1u);
    EXPECT_EQ(scene.tracks[0]->ObjectName(), "twin");
    // Of two objects of one name the track binds the first by ID: the red one (old ID 5).
    ASSERT_EQ(scene.tracks[0]->SceneObject(), scene.items[0].get());
    int result = 0;
    const render::CSurface* frame = player.StepTo(1, result);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetPixel(80, 60), kRed);

    std::filesystem::path cache = scene.work.tableFile;
    EXPECT_EQ(CountRecords(cache, true), 3);
    EXPECT_EQ(CountRecords(cache, false), 1);
    // Counting opened the sections, which renumbered the IDs the deletions left, as a load does;
    // the cache stays current as after a load.
    package::KeepCacheCurrent(spv, 1000000000, cache);

    // The second open reads the cache as it was left: nothing to delete, nothing extracted, and
    // its IDs are 0 ... n-1 already, so not a byte of it changes. Right after the load (before
    // any frame is shown) every track is in its reset state at frame 1.
    auto cacheBytes = package::ReadFileBytes(cache);
    HeadlessPlayer again(ModesFor(160, 120), run.Media());
    OpenOutcome reopened = again.Engine().OpenMedia(spv.string());
    ASSERT_TRUE(reopened.opened);
    EXPECT_EQ(package::ReadFileBytes(cache), cacheBytes);
    EXPECT_EQ(again.Engine().state.currentFrame, 1);
    EXPECT_EQ(again.Engine().state.firstFrame, 1);
    for (const auto& track : again.Engine().Scene().tracks) {
        EXPECT_EQ(track->EvaluatedFrame(), 0);
        EXPECT_FALSE(track->IsVisible());
    }
    EXPECT_FALSE(again.Engine().Scene().work.extracted);
    EXPECT_EQ(again.Engine().Scene().items.size(), 3u);
    EXPECT_EQ(again.Engine().Scene().tracks.size(), 1u);
}

// An object the memory budget refuses is left out as a broken one is, but nothing is wrong with
// it: the cache that lost its record is not kept, so an open with room for it shows it again.
TEST(EngineWork, AnObjectTheBudgetRefusedComesBackWithRoomForIt) {
    PrivateRun run;
    TempFolder folder;
    std::filesystem::path spv = folder / "large.spv";
    package::WorkContent work = RedPictureWork();
    work.objects = {{ColourBackground(0, 0), Picture(1, "red", 150, 100, kRed)}};
    WriteWork(spv, work);
    ASSERT_TRUE(base::SetFileModifiedSeconds(spv, 1000000000));
    auto hasRed = [](const loader::Scene& scene) {
        for (const auto& item : scene.items) {
            if (item->Name() == "red")
                return true;
        }
        return false;
    };

    // 150 x 100 pixels of four bytes (60,000) do not fit in 20,000 bytes.
    HeadlessPlayer tight(ModesFor(160, 120), run.Media());
    tight.Engine().loadSettings.memoryBudgetBytes = 20000;
    ASSERT_TRUE(tight.Open(spv.string()).opened);
    EXPECT_FALSE(hasRed(tight.Engine().Scene()));
    EXPECT_GT(tight.Engine().Scene().context.budget->Refusals(), 0u);
    const std::filesystem::path cache = tight.Engine().Scene().work.tableFile;
    tight.Engine().CloseMedia();
    EXPECT_FALSE(package::IsCacheCurrent(spv, cache));

    HeadlessPlayer roomy(ModesFor(160, 120), run.Media());
    ASSERT_TRUE(roomy.Open(spv.string()).opened);
    EXPECT_TRUE(roomy.Engine().Scene().work.extracted);
    EXPECT_TRUE(hasRed(roomy.Engine().Scene()));
    int result = 0;
    const render::CSurface* frame = roomy.StepTo(1, result);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetPixel(80, 60), kRed);
}

TEST(EngineWork, AUsersSavStaysByteIdenticalWhileItsLoadDeletesRecords) {
    PrivateRun run;
    TempFolder folder;
    std::filesystem::path sav = folder / "mine.sav";
    WriteWork(sav, WorkWithUnusableRecords());
    auto before = package::ReadFileBytes(sav);
    ASSERT_TRUE(before);
    for (int open = 0; open < 2; ++open) {
        HeadlessPlayer player(ModesFor(160, 120), run.Media());
        OpenOutcome opened = player.Open(sav.string());
        ASSERT_TRUE(opened.opened) << opened.message;
        EXPECT_EQ(player.Engine().Scene().items.size(), 3u);
        EXPECT_EQ(player.Engine().Scene().tracks.size(), 1u);
        EXPECT_EQ(player.Engine().Scene().work.tableFile, sav);
    }
    EXPECT_EQ(package::ReadFileBytes(sav), before);
    // The working copies are gone: only the temporary-file list is left in the work folder.
    for (const auto& entry : std::filesystem::directory_iterator(run.WorkFolder())) {
        EXPECT_EQ(entry.path().extension(), ".fil") << entry.path();
    }
}

TEST(EngineWork, AWorkWithoutObjectTableIsRefusedWithAReason) {
    PrivateRun run;
    TempFolder folder;
    package::WorkContent work = MovingPictureWork();
    work.objects.reset();
    std::filesystem::path sav = folder / "no objects.sav";
    WriteWork(sav, work);
    auto before = package::ReadFileBytes(sav);

    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    OpenOutcome opened = player.Open(sav.string());
    EXPECT_FALSE(opened.opened);
    EXPECT_FALSE(opened.fatal);
    EXPECT_EQ(opened.loadResult, loader::load_result::kWorkNotLoadable);
    EXPECT_NE(opened.message.find(sav.string()), std::string::npos) << opened.message;
    EXPECT_EQ(package::ReadFileBytes(sav), before);
    EXPECT_FALSE(player.Engine().Scene().canvas);
}

TEST(EngineWork, MissingAndCorruptFilesGiveTheirCodes) {
    PrivateRun run;
    TempFolder folder;
    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    EXPECT_EQ(player.Open((folder / "absent.spv").string()).loadResult,
              loader::load_result::kPackageMissing);
    EXPECT_EQ(player.Open((folder / "absent.sav").string()).loadResult,
              loader::load_result::kPackageMissing);
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.sav"));

    WriteFile(folder / "bad.spv",
              {'n', 'o', 't', ' ', 'a', ' ', 'w', 'o', 'r', 'k', 'E', 'N', 'D'});
    OpenOutcome corrupt = player.Open((folder / "bad.spv").string());
    EXPECT_FALSE(corrupt.opened);
    ASSERT_TRUE(corrupt.fatal);
    EXPECT_EQ(corrupt.fatal->exitCode, -7);

    WriteFile(folder / "text.sav", {'h', 'e', 'l', 'l', 'o'});
    auto before = package::ReadFileBytes(folder / "text.sav");
    OpenOutcome notTable = player.Open((folder / "text.sav").string());
    EXPECT_FALSE(notTable.opened);
    EXPECT_FALSE(notTable.fatal);  // a damaged Work fails its load, the program goes on
    EXPECT_EQ(notTable.loadResult, loader::load_result::kWorkNotLoadable);
    EXPECT_NE(notTable.message.find("text.sav"), std::string::npos);

    // A table file cut short inside its records.
    package::Bytes table = package::EncodeTableFile(package::WorkTables(MovingPictureWork()));
    table.resize(table.size() - 20);
    package::WriteFileBytes(folder / "cut.sav", table);
    OpenOutcome cut = player.Open((folder / "cut.sav").string());
    EXPECT_FALSE(cut.opened);
    EXPECT_FALSE(cut.fatal);
    EXPECT_EQ(cut.loadResult, loader::load_result::kWorkNotLoadable) << cut.message;
    EXPECT_EQ(package::ReadFileBytes(folder / "cut.sav"), table);
    EXPECT_EQ(package::ReadFileBytes(folder / "text.sav"), before);

    // No display mode at all: the message, and the program goes on.
    HeadlessPlayer::Options none;
    none.modes = {};
    HeadlessPlayer blind(none, run.Media());
    WriteWork(folder / "w.spv", MovingPictureWork());
    OpenOutcome noMode = blind.Open((folder / "w.spv").string());
    EXPECT_EQ(noMode.loadResult, loader::load_result::kNoScreen);
    EXPECT_FALSE(noMode.fatal);
    EXPECT_NE(noMode.message.find("画面の情報が取得できませんでした。"), std::string::npos);
}

TEST(EngineWork, EndOfTimelineWrapsOrStops) {
    PrivateRun run;
    TempFolder folder;
    package::WorkContent work = MovingPictureWork();
    (*work.environment)[0].frameCount = 40;
    (*work.environment)[0].speed = "100";  // 10 ms per frame
    std::filesystem::path spv = folder / "forty.spv";
    WriteWork(spv, work);
    for (bool loop : {true, false}) {
        HeadlessPlayer player(ModesFor(160, 120), run.Media());
        ASSERT_TRUE(player.Open(spv.string()).opened);
        PlaybackEngine& engine = player.Engine();
        engine.state.loop = loop;
        engine.StartPlayback();
        engine.state.currentFrame = 39;
        ASSERT_EQ(engine.Tick(nullptr, Viewport{}, true).status,
                  TickStatus::Shown);  // starts the clock
        player.Clock().Advance(100);
        ASSERT_EQ(engine.Tick(nullptr, Viewport{}, true).status, TickStatus::Shown);
        EXPECT_EQ(engine.state.currentFrame, 1) << loop;
        EXPECT_EQ(engine.state.endReached, !loop);
        // The pass was finished: the picture shows at its frame-1 place again.
        EXPECT_EQ(engine.Scene().canvas->GetPixel(80, 60), kRed);
    }
}

TEST(EngineWork, StopKeepsTheFrameAndResetsTheTracksPlayContinues) {
    PrivateRun run;
    TempFolder folder;
    std::filesystem::path spv = folder / "moving.spv";
    WriteWork(spv, MovingPictureWork());
    HeadlessPlayer player(ModesFor(160, 120), run.Media());
    ASSERT_TRUE(player.Open(spv.string()).opened);
    PlaybackEngine& engine = player.Engine();
    engine.StartPlayback();
    EXPECT_EQ(engine.state.playState, 1);
    EXPECT_TRUE(engine.Scene().tracks[0]->IsRunning());
    int result = 0;
    ASSERT_NE(player.StepTo(7, result), nullptr);
    engine.state.endReached = true;
    engine.StopPlayback();
    EXPECT_EQ(engine.state.playState, 0);
    EXPECT_EQ(engine.state.currentFrame, 7);
    EXPECT_EQ(engine.state.lastTick, 0u);
    EXPECT_FALSE(engine.Scene().tracks[0]->IsRunning());
    EXPECT_EQ(engine.Scene().tracks[0]->EvaluatedFrame(), 0);
    engine.StartPlayback();
    EXPECT_FALSE(engine.state.endReached);
    // A repaint after Play shows frame 7 where it was.
    EXPECT_EQ(engine.Tick(nullptr, Viewport{}, false).status, TickStatus::Shown);
    EXPECT_EQ(engine.Scene().canvas->GetPixel(104, 60), kRed);

    engine.CloseMedia();
    EXPECT_EQ(engine.state.currentFrame, engine.state.firstFrame);
    EXPECT_FALSE(engine.Scene().canvas);
    EXPECT_TRUE(engine.Scene().items.empty());
    EXPECT_TRUE(engine.Scene().tracks.empty());
    EXPECT_FALSE(engine.Scene().background);
    EXPECT_EQ(engine.MediaKind(), loader::MediaKind::Work);  // closing keeps the kind
}

}  // namespace
}  // namespace velmora::player
