// velmora-tool info, render and thumbnail run as a user runs them, on Works made by the writer;
// the pixels of rendered frames are checked where the Works' key scripts put their pictures.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "../package/table_test_support.h"
#include "../player/busy_work.h"
#include "../render/bmp_file.h"
#include "base/cp932.h"
#include "base/file_time.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "render/surface.h"
#include "tool_process.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBackground = 0x00102040;  // COLORREF 0x00402010

class EngineCommands : public ::testing::Test {
  protected:
    void SetUp() override { setenv("VELMORA_AUDIO", "null", 1); }

    using Result = ToolResult;
    Result Tool(std::vector<std::string> args) { return RunTool(std::move(args), dir_); }

    // A 160 x 120 Work at 10 frames per second: a red 20 x 10 picture moving in a straight line
    // from the centre at frame 1 to 40 pixels right of it at frame 11, over a colour background.
    WorkContent MovingWork() {
        WorkContent work;
        EnvironmentRecord environment;
        environment.frameCount = 20;
        environment.displayMode = DisplayModeText(160, 120, 32);
        environment.speed = "10";
        environment.author = base::Utf8ToCp932("作者");
        work.environment = {{environment}};
        std::vector<uint8_t> bmp = render::testing::SolidBmp(20, 10, kRed);
        work.objects = {
            {{0, "bg", BackgroundColourData(0x00402010), std::string(kBackgroundColourKind), ""},
             {1, "red", bmp, "bmp", MotionSettings(0)}}};
        work.world = {{{0, "ev", "red", "", Show(0, 0) + Show(1, 0) + Show(11, 40), {}}}};
        return work;
    }
    static std::string Show(int32_t frame, double x) {
        KeyCommands key;
        key.frame = frame;
        key.show = true;
        key.move = {x, 0};
        return VisualKeyLine(key);
    }
    fs::path Write(const std::string& name, const WorkContent& work) {
        Bytes table = EncodeTableFile(WorkTables(work));
        fs::path path = dir_ / name;
        WriteFileBytes(path, name.ends_with(".sav") ? table : EncodeWorkPackage(table));
        return path;
    }
    static std::unique_ptr<render::CSurface> Png(const fs::path& path) {
        auto surface = std::make_unique<render::CSurface>();
        EXPECT_EQ(surface->LoadPictureFile(path.string(), 32), 0) << path;
        return surface;
    }

    // A fresh folder, with the private work folder inside it.
    velmora::package::testing::TempFolder temp_;
    fs::path dir_ = temp_.path();
};

TEST_F(EngineCommands, RenderWritesTheFramesWhereTheKeysPutThePicture) {
    fs::path work = Write("moving.spv", MovingWork());
    std::string pattern = (dir_ / "frames/f%03d.png").string();
    Result r = Tool({"render", work.string(), "--frames", "1,6,11", "--out", pattern, "--modes",
                     "160x120x32,640x480x16"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        int frame, centreX;
    } cases[] = {{1, 80}, {6, 100}, {11, 120}};
    for (const Case& c : cases) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/f%03d.png", c.frame);
        auto frame = Png(dir_ / name);
        ASSERT_EQ(frame->Width(), 160);
        ASSERT_EQ(frame->Height(), 120);
        EXPECT_EQ(frame->GetPixel(c.centreX, 60), kRed) << c.frame;
        EXPECT_EQ(frame->GetPixel(c.centreX + 8, 63), kRed) << c.frame;
        EXPECT_EQ(frame->GetPixel(c.centreX - 14, 60), kBackground) << c.frame;
        EXPECT_EQ(frame->GetPixel(c.centreX, 67), kBackground) << c.frame;
    }
    EXPECT_FALSE(fs::exists(dir_ / "frames/f002.png"));

    // The same arguments give the same pixels.
    std::string again = (dir_ / "again/f%03d.png").string();
    ASSERT_EQ(
        Tool({"render", work.string(), "--frames", "6", "--out", again, "--modes", "160x120x32"})
            .status,
        0);
    EXPECT_EQ(ReadFileBytes(dir_ / "again/f006.png"), ReadFileBytes(dir_ / "frames/f006.png"));
}

TEST_F(EngineCommands, RenderPresentsIntoAViewWhenAsked) {
    fs::path work = Write("moving.spv", MovingWork());
    Result r =
        Tool({"render", work.string(), "--frames", "1", "--out", (dir_ / "view.png").string(),
              "--modes", "160x120x32", "--view", "400x300", "--zoom", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto view = Png(dir_ / "view.png");
    ASSERT_EQ(view->Width(), 400);
    // The doubled canvas (320 x 240) is centred: its centre, the picture's, at (200, 150).
    EXPECT_EQ(view->GetPixel(200, 150), kRed);
    EXPECT_EQ(view->GetPixel(42, 32), kBackground);
    EXPECT_NE(view->GetPixel(38, 150), kBackground);  // the window colour around the content
}

TEST_F(EngineCommands, InfoTellsWhatTheLoadMadeAndDumpSeesTheDeletions) {
    WorkContent work = MovingWork();
    work.objects->push_back({7, "lost", ToBytes(std::string("C:\\gone\\x.bmp") + '\0'), "bmp", ""});
    work.world->push_back({5, "ghost", "nobody", "", Show(1, 0), {}});
    fs::path spv = Write("records.spv", work);
    // A package time long past: the load's writes to the cache are surely in another second.
    ASSERT_TRUE(velmora::base::SetFileModifiedSeconds(spv, 1000000000));
    Result r = Tool({"info", spv.string(), "--json", "--modes", "160x120x32"});
    ASSERT_EQ(r.status, 0) << r.err;
    json info = json::parse(r.out);
    EXPECT_EQ(info["mediaKind"], 1);
    EXPECT_EQ(info["extracted"], true);
    const json& e = info["environment"];
    EXPECT_EQ(e["lastFrame"], 20);
    EXPECT_DOUBLE_EQ(e["speed"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(e["msPerFrame"].get<double>(), 100.0);
    EXPECT_EQ(e["oneFramePerTick"], false);
    EXPECT_EQ(e["displayMode"], "横160, 縦120, 色ビット32");
    EXPECT_EQ(e["contentWidth"], 160);
    EXPECT_EQ(e["contentHeight"], 120);
    EXPECT_EQ(e["colourBits"], 32);
    EXPECT_EQ(e["authoredMode"], json::array({0, 0, 0}));
    EXPECT_EQ(e["author"], "作者");
    ASSERT_EQ(info["items"].size(), 2u);
    EXPECT_EQ(info["items"][1], json({{"id", 1},
                                      {"name", "red"},
                                      {"kind", "bmp"},
                                      {"objectKind", 0},
                                      {"width", 20},
                                      {"height", 10}}));
    ASSERT_EQ(info["tracks"].size(), 1u);
    EXPECT_EQ(info["tracks"][0],
              json({{"id", 0}, {"event", "ev"}, {"object", "red"}, {"keyCount", 3}}));
    EXPECT_EQ(info["background"],
              json({{"kind", 0}, {"fillColour", 0x00402010}, {"displayMode", 0}}));

    // The cache lost the object that could not be built and the record naming nothing. (dump
    // reads table files by their .sav name.)
    fs::copy_file(info["tableFile"].get<std::string>(), dir_ / "cache.sav");
    Result dump = Tool({"dump", (dir_ / "cache.sav").string(), "--json"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::map<std::string, int> counts;
    json tables = json::parse(dump.out)["tables"];
    for (const json& table : tables) {
        counts[table["name"].get<std::string>()] = table["recordCount"].get<int>();
    }
    EXPECT_EQ(counts["[オブジェクト　テーブル]"], 2);
    EXPECT_EQ(counts["[ワールド　オブジェクト　テーブル]"], 1);

    // A second look reads the cache as it was left.
    EXPECT_EQ(json::parse(
                  Tool({"info", spv.string(), "--json", "--modes", "160x120x32"}).out)["extracted"],
              false);
}

TEST_F(EngineCommands, ASavIsOnlyRead) {
    WorkContent work = MovingWork();
    work.objects->push_back({7, "lost", ToBytes(std::string("C:\\gone\\x.bmp") + '\0'), "bmp", ""});
    fs::path sav = Write("mine.sav", work);
    auto before = ReadFileBytes(sav);
    Result r = Tool({"info", sav.string(), "--json", "--modes", "160x120x32"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["items"].size(), 2u);
    EXPECT_EQ(ReadFileBytes(sav), before);
}

TEST_F(EngineCommands, ThumbnailScalesARepresentativeFrame) {
    fs::path work = Write("moving.spv", MovingWork());
    fs::path out = dir_ / "thumb.png";
    Result r = Tool({"thumbnail", work.string(), out.string(), "--size", "80"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto thumb = Png(out);
    // 160 x 120 shown in the first default mode (640 x 480) and scaled to fit 80: 80 x 60.
    EXPECT_EQ(thumb->Width(), 80);
    EXPECT_EQ(thumb->Height(), 60);
}

// The thumbnail reaches its frame without painting the ones before; render paints every frame
// from the first. A Work whose frames depend on all frames before them must give both the same
// pixels.
TEST_F(EngineCommands, ThumbnailShowsTheFrameThatPlayingThroughShows) {
    fs::path work = Write("busy.spv", testing_support::BusyWork(false));
    Result info = Tool({"info", work.string(), "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    const json state = json::parse(info.out)["environment"];
    const int first = state["firstFrame"].get<int>(), last = state["lastFrame"].get<int>();
    const int middle = first + (last - first) / 2;  // the Work is far below the frame caps
    ASSERT_GT(middle, first + 10);
    Result rendered = Tool({"render", work.string(), "--frames",
                            std::to_string(first) + "-" + std::to_string(middle), "--out",
                            (dir_ / "every/f%03d.png").string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // At a size above the canvas's the thumbnail is the frame itself.
    Result thumb =
        Tool({"thumbnail", work.string(), (dir_ / "thumb.png").string(), "--size", "4096"});
    ASSERT_EQ(thumb.status, 0) << thumb.err;
    char name[32];
    std::snprintf(name, sizeof name, "every/f%03d.png", middle);
    auto played = Png(dir_ / name);
    auto shown = Png(dir_ / "thumb.png");
    ASSERT_EQ(shown->Width(), played->Width());
    ASSERT_EQ(shown->Height(), played->Height());
    int32_t differing = 0;
    for (int32_t y = 0; y < played->Height(); ++y) {
        for (int32_t x = 0; x < played->Width(); ++x) {
            differing += (shown->GetPixel(x, y) & 0xFFFFFF) != (played->GetPixel(x, y) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(differing, 0);
    // The movers had moved: the frame is not the first one again.
    std::snprintf(name, sizeof name, "every/f%03d.png", first);
    auto firstFrame = Png(dir_ / name);
    int32_t moved = 0;
    for (int32_t y = 0; y < played->Height(); ++y) {
        for (int32_t x = 0; x < played->Width(); ++x) {
            moved += firstFrame->GetPixel(x, y) != played->GetPixel(x, y);
        }
    }
    EXPECT_GT(moved, 0);
}

TEST_F(EngineCommands, ExportEncodesTheFramesIntoVideoFiles) {
    fs::path work = Write("moving.spv", MovingWork());
    struct Case {
        const char* name;
        size_t offset;
        std::string signature;
    } cases[] = {
        {"clip.mp4", 4, "ftyp"}, {"clip.gif", 0, "GIF89a"}, {"clip.webm", 0, "\x1A\x45\xDF\xA3"}};
    for (const Case& c : cases) {
        Result r = Tool({"export", work.string(), "-o", (dir_ / c.name).string(), "--frames",
                         "1-12", "--modes", "160x120x32"});
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        std::string bytes = FileText(dir_ / c.name);
        ASSERT_GT(bytes.size(), c.offset + c.signature.size()) << c.name;
        EXPECT_EQ(bytes.substr(c.offset, c.signature.size()), c.signature) << c.name;
    }
    EXPECT_EQ(Tool({"export", work.string(), "-o", (dir_ / "clip.avi").string()}).status, 2);
    EXPECT_EQ(
        Tool({"export", work.string(), "-o", (dir_ / "x.mp4").string(), "--frames", "30"}).status,
        2);
}

TEST_F(EngineCommands, SeedAndTimeDecideTheRandomMoversAndTheClocks) {
    WorkContent work = MovingWork();
    RandomMotion motion;
    motion.type = 1;  // bouncing in the canvas
    motion.speedMin = 100;
    motion.speedMax = 400;
    motion.items = 6;
    work.objects->push_back({2, "balls", render::testing::SolidBmp(6, 6, 0x0000FF00), "bmp",
                             RandomMotionSettings(motion)});
    LogFont font;
    font.height = -16;
    font.faceName = "MS Gothic";
    work.objects->push_back(
        {3, "clock", ClockObjectData(font, 0x00FFFFFF, 0, 0), "watch", MotionSettings(0)});
    work.world->push_back({1, "b", "balls", "", Show(0, 0) + Show(1, 0), {}});
    work.world->push_back({2, "c", "clock", "", Show(0, -40) + Show(1, -40), {}});
    fs::path spv = Write("random.spv", work);
    auto render = [&](const std::string& out, const std::string& seed, const std::string& time) {
        Result r = Tool({"render", spv.string(), "--frames", "8", "--out", (dir_ / out).string(),
                         "--modes", "160x120x32", "--seed", seed, "--time", time});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFileBytes(dir_ / out);
    };
    auto first = render("a.png", "7", "2024-05-01T10:00:00Z");
    EXPECT_EQ(render("b.png", "7", "2024-05-01T10:00:00Z"), first);
    EXPECT_NE(render("c.png", "8", "2024-05-01T10:00:00Z"), first);
    EXPECT_NE(render("d.png", "7", "2024-05-01T11:11:11Z"), first);
}

TEST_F(EngineCommands, AFrameDoesNotDependOnTheOtherFramesWritten) {
    // Random movers step once per evaluation: evaluating a frame twice would move every later
    // frame on by a step.
    WorkContent work = MovingWork();
    RandomMotion motion;
    motion.type = 1;
    motion.speedMin = 200;
    motion.speedMax = 600;
    motion.items = 8;
    work.objects->push_back({2, "balls", render::testing::SolidBmp(6, 6, 0x0000FF00), "bmp",
                             RandomMotionSettings(motion)});
    work.world->push_back({1, "b", "balls", "", Show(0, 0) + Show(1, 0), {}});
    fs::path spv = Write("movers.spv", work);
    struct Case {
        const char* frames;
        int frame;
    };
    const Case cases[] = {{"2", 2}, {"1,2", 2}, {"1,1,2", 2}, {"5", 5}, {"1,3,5", 5}, {"2,5", 5}};
    std::map<int, std::vector<uint8_t>> firstSeen;
    for (const Case& c : cases) {
        const fs::path folder = dir_ / ("frames-" + std::string(c.frames));
        fs::create_directories(folder);
        Result r = Tool({"render", spv.string(), "--frames", c.frames, "--out",
                         (folder / "f%d.png").string(), "--modes", "160x120x32", "--seed", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        auto bytes = ReadFileBytes(folder / ("f" + std::to_string(c.frame) + ".png"));
        ASSERT_TRUE(bytes) << c.frames;
        auto [it, first] = firstSeen.emplace(c.frame, *bytes);
        if (!first) {
            EXPECT_EQ(bytes, it->second) << "frame " << c.frame << " written with " << c.frames;
        }
    }
    EXPECT_NE(firstSeen[2], firstSeen[5]);  // the movers do move
}

TEST_F(EngineCommands, ExitStatuses) {
    fs::path work = Write("moving.spv", MovingWork());
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"info"}, 2},
        {{"info", work.string(), "--bogus"}, 2},
        {{"info", work.string(), "--modes", "640x480"}, 2},
        {{"render", work.string(), "--frames", "1-3", "--out", "x.png"}, 2},
        {{"render", work.string(), "--frames", "0", "--out", "f%d.png"}, 2},
        {{"render", work.string(), "--frames", "21", "--out", "f%d.png"}, 2},
        {{"render", work.string(), "--frames", "1", "--out", "f%s.png"}, 2},
        {{"render", work.string(), "--frames", "1", "--out", "f.png", "--zoom", "2"}, 2},
        {{"render", work.string(), "--frames", "1", "--out", "f.png", "--time", "noon"}, 2},
        {{"info", (dir_ / "missing.spv").string()}, 1},
        {{"thumbnail", work.string()}, 2},
    };
    for (const Case& c : cases) {
        Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << c.args.back();
    }
    WriteFileBytes(dir_ / "corrupt.spv", ToBytes("garbage without any marker at all....END"));
    Result corrupt = Tool({"info", (dir_ / "corrupt.spv").string()});
    EXPECT_EQ(corrupt.status, 249);  // -7 as a process status
    EXPECT_NE(corrupt.err.find("のプログラムは壊れています。"), std::string::npos) << corrupt.err;
}

}  // namespace
}  // namespace velmora::package

namespace velmora::package {
namespace {

// No command replaces the file it reads, whatever name the output is given, and an output that
// may be written appears whole, with nothing left beside it.
TEST_F(EngineCommands, NoOutputEverReplacesTheInput) {
    fs::path spv = Write("moving.spv", MovingWork());
    fs::path sav = Write("moving.sav", MovingWork());
    fs::create_symlink(spv, dir_ / "link.png");
    fs::create_hard_link(sav, dir_ / "hard.png");
    const Bytes spvBytes = *ReadFileBytes(spv);
    const Bytes savBytes = *ReadFileBytes(sav);
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"thumbnail", spv.string(), spv.string()}},
        {{"thumbnail", sav.string(), sav.string()}},
        {{"thumbnail", spv.string(), (dir_ / "link.png").string()}},
        {{"thumbnail", sav.string(), (dir_ / "hard.png").string()}},
        {{"render", spv.string(), "--frames", "1", "--out", spv.string()}},
        {{"render", sav.string(), "--frames", "2", "--out", (dir_ / "hard.png").string()}},
        {{"unpack", spv.string(), "-o", (dir_ / "link.png").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Result r = Tool(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("velmora-tool " + c.args[0] + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
        EXPECT_TRUE(*ReadFileBytes(spv) == spvBytes);
        EXPECT_TRUE(*ReadFileBytes(sav) == savBytes);
        EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    }

    // A writable output replaces what was there, in one step.
    WriteFileBytes(dir_ / "thumb.png", ToBytes("old"));
    Result r = Tool({"thumbnail", spv.string(), (dir_ / "thumb.png").string(), "--size", "32"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Png(dir_ / "thumb.png")->Width(), 32);
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
            << entry.path();
    }
}

// A file that is not a regular file is refused at once instead of blocking or reading for ever.
TEST_F(EngineCommands, DevicesAndPipesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo((dir_ / "pipe.spv").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_ / "zero.sav");
    for (const fs::path& input : {dir_ / "pipe.spv", dir_ / "zero.sav"}) {
        for (const char* command : {"info", "check", "dump"}) {
            SCOPED_TRACE(std::string(command) + " " + input.string());
            Result r = Tool({command, input.string()});
            EXPECT_EQ(r.status, 1) << r.out << r.err;
        }
    }
}

}  // namespace
}  // namespace velmora::package

namespace velmora::package {
namespace {

// Starts `count` tools with `args` at once and waits for all of them.
std::vector<ToolResult> RunToolsTogether(int count, const std::vector<std::string>& args,
                                         const fs::path& folder) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> full = args;
        full.insert(full.begin(), VELMORA_TOOL_PATH);
        std::vector<char*> argv;
        for (std::string& arg : full) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        fs::path out = folder / ("out" + std::to_string(i) + ".txt");
        fs::path err = folder / ("err" + std::to_string(i) + ".txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        children.push_back(pid);
    }
    std::vector<ToolResult> results;
    for (int i = 0; i < count; ++i) {
        int status = 0;
        waitpid(children[i], &status, 0);
        ToolResult result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = FileText(folder / ("out" + std::to_string(i) + ".txt"));
        result.err = FileText(folder / ("err" + std::to_string(i) + ".txt"));
        results.push_back(std::move(result));
    }
    return results;
}

// Many processes opening one package with one cache folder at once: each one loads the whole
// Work, although the first extracts and every load writes into the cache (renumbered IDs,
// deleted records), and a later single open reads the same Work from the cache they left.
TEST_F(EngineCommands, ProcessesOpeningOnePackageTogetherEachGetTheWholeWork) {
    constexpr int kTracks = 60;
    constexpr int kProcesses = 8;
    WorkContent work = MovingWork();
    work.world->clear();
    for (int i = 0; i < kTracks; ++i) {
        // IDs 10, 13, 16, ...: the load renumbers them all to 0 ... n-1 in the cache.
        work.world->push_back({10 + 3 * i, "ev" + std::to_string(i), "red", "", Show(1, 0), {}});
        // And deletes a record that names no object after every track.
        work.world->push_back({11 + 3 * i, "ghost", "nobody", "", Show(1, 0), {}});
    }
    // Large enough to take several chunks and a noticeable time to inflate.
    work.objects->push_back({9, "big", ToBytes(std::string(6 << 20, 'q')), "dat", ""});
    fs::path spv = Write("crowd.spv", work);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A new package time each round: every round starts with a cache that is not current.
        ASSERT_TRUE(velmora::base::SetFileModifiedSeconds(spv, 1000000000 + round));
        auto results = RunToolsTogether(
            kProcesses, {"info", spv.string(), "--json", "--modes", "160x120x32"}, dir_);
        int extracted = 0;
        for (const ToolResult& r : results) {
            ASSERT_EQ(r.status, 0) << r.err;
            json info = json::parse(r.out);
            EXPECT_EQ(info["tracks"].size(), static_cast<size_t>(kTracks)) << r.err;
            extracted += info["extracted"].get<bool>() ? 1 : 0;
        }
        EXPECT_EQ(extracted, 1);  // the others found the cache the first one made
        Result single = Tool({"info", spv.string(), "--json", "--modes", "160x120x32"});
        ASSERT_EQ(single.status, 0) << single.err;
        json info = json::parse(single.out);
        EXPECT_EQ(info["extracted"], false);
        EXPECT_EQ(info["tracks"].size(), static_cast<size_t>(kTracks));
    }
}

}  // namespace
}  // namespace velmora::package
