// Each figure is measured beside its reference in the same run; the goal lines at the end compare
// them: one frame (StepScene and PresentFrame into a 1280 x 1024 view) of a heavy Work against the
// Work's frame time, the load of a cached Work of 1,000 objects and 1,000 tracks (with a plain read
// of its table file printed beside it), and the peak memory of that load against the decoded
// pixels it holds; then Works of 1,000, 4,000 and 16,000 text objects and of as many picture
// objects, each loaded from its cache in a fresh process: how the load time grows with the count,
// and what a text object takes beyond its pixels; and the time to reach a frame of a Work of
// random movers in one jump (the frames before evaluated, not painted) against painting every
// frame on the way, as a thumbnail reached it before.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "heavy_work.h"
#include "media/media_services.h"
#include "package/key_script_writer.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "package/work_writer.h"
#include "platform/audio_output.h"
#include "player/headless_player.h"

namespace {

namespace fs = std::filesystem;
namespace pkg = velmora::package;
using velmora::bench::Bitmap;
using velmora::bench::HeavyWork;
using velmora::bench::Key;
using velmora::bench::Numbered;
using velmora::player::HeadlessPlayer;

// 1,000 small pictures and 1,000 tracks.
pkg::WorkContent BigWork() {
    pkg::WorkContent work;
    pkg::EnvironmentRecord environment;
    environment.frameCount = 1000;
    environment.displayMode = pkg::DisplayModeText(640, 480, 32);
    work.environment = {{environment}};
    work.objects = {
        {{0, "bg", pkg::BackgroundColourData(0), std::string(pkg::kBackgroundColourKind), ""}}};
    work.world = std::vector<pkg::WorldRecord>{};
    for (int i = 0; i < 1000; ++i) {
        std::string name = Numbered("p", i);
        work.objects->push_back({i + 1, name, Bitmap(32, 32, i), "bmp", pkg::MotionSettings(0)});
        work.world->push_back(
            {i, name, name, "", Key(0, 0, 0, 1, 1, 1, 0) + Key(1, i % 300, 0, 1, 1, 1, 0), {}});
    }
    return work;
}

// `count` objects of one kind (texts or 24 x 24 pictures), each with a track that shows it.
pkg::WorkContent ManyObjects(bool texts, int count) {
    pkg::WorkContent work;
    pkg::EnvironmentRecord environment;
    environment.frameCount = 100;
    environment.displayMode = pkg::DisplayModeText(640, 480, 32);
    work.environment = {{environment}};
    work.objects = {
        {{0, "bg", pkg::BackgroundColourData(0), std::string(pkg::kBackgroundColourKind), ""}}};
    work.world = std::vector<pkg::WorldRecord>{};
    pkg::LogFont font;
    font.height = -16;
    font.faceName = "MS Gothic";
    for (int i = 0; i < count; ++i) {
        std::string name = Numbered("o", i);
        if (texts) {
            work.objects->push_back({i + 1, name,
                                     pkg::TextObjectData(font, 0x00FFFFFF, 0, Numbered("t", i)),
                                     std::string(pkg::kTextKind), pkg::MotionSettings(0)});
        } else {
            work.objects->push_back({i + 1, name, Bitmap(24, 24, static_cast<uint32_t>(i)), "bmp",
                                     pkg::MotionSettings(0)});
        }
        work.world->push_back(
            {i, name, name, "", Key(0, 0, 0, 1, 1, 1, 0) + Key(1, i % 300, 0, 1, 1, 1, 0), {}});
    }
    return work;
}

struct Setup {
    fs::path folder;
    fs::path heavy, big, bigCache;
    double heavyFrameMs = 50.0;
};
Setup* setup = nullptr;

// Sound goes nowhere: the benches measure pictures.
const velmora::media::MediaServices& Silent() {
    static const velmora::media::OwnedMediaServices silent(
        velmora::platform::OpenAudioOutput("null"));
    return silent.services;
}

HeadlessPlayer::Options Modes() {
    HeadlessPlayer::Options options;
    options.modes = {{640, 480, 32}, {800, 600, 32}};
    return options;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One timer tick of the view: the scene steps one frame and is presented into the 1280 x 1024
// back surface, which is then copied to the view's drawing context.
class HeavyView {
  public:
    HeavyView() : player_(Modes(), Silent()) {
        player_.SetView(1280, 1024, 1.0);
        opened_ = player_.Open(setup->heavy.string()).opened;
        view_.CreateBlank(1280, 1024, 32);
        auto& state = player_.Engine().state;
        state.oneFramePerTick = true;  // one frame per tick, whatever the machine's speed
    }
    bool Opened() const { return opened_; }
    void Tick() {
        velmora::render::CDrawContext* dc = view_.AcquireDC();
        player_.Engine().Tick(dc, {0, 0, 1280, 1024, 1.0}, true);
        view_.ReleaseDC(dc);
    }

  private:
    HeadlessPlayer player_;
    velmora::render::CSurface view_;
    bool opened_ = false;
};

// Median of single ticks of the heavy Work, stepping on from frame 1.
double MedianFrameSeconds(int frames) {
    HeavyView view;
    if (!view.Opened()) {
        return -1;
    }
    std::vector<double> samples;
    for (int f = 0; f < frames; ++f) {
        auto start = std::chrono::steady_clock::now();
        view.Tick();
        samples.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    return Median(samples);
}

double LoadSeconds() {
    HeadlessPlayer player(Modes(), Silent());
    auto start = std::chrono::steady_clock::now();
    bool opened = player.Open(setup->big.string()).opened;
    double seconds = Seconds(std::chrono::steady_clock::now() - start);
    return opened ? seconds : -1;
}

double PlainReadSeconds() {
    auto start = std::chrono::steady_clock::now();
    auto bytes = pkg::ReadFileBytes(setup->bigCache);
    benchmark::DoNotOptimize(bytes);
    return Seconds(std::chrono::steady_clock::now() - start);
}

void StepAndPresent(benchmark::State& state) {
    HeavyView view;
    for (auto _ : state) {
        view.Tick();
    }
}

void LoadBigWork(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadSeconds());
    }
}

void ReadTableFile(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainReadSeconds());
    }
}

long MaxRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentRssKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// The growth of the peak resident size over one load of `work`, and of the live heap, each against
// the bytes of the decoded pixels the scene holds afterwards. Run in a fresh process, so that
// nothing measured before (and no memory freed before) counts.
struct MemoryRatios {
    double peak = -1;
    double live = -1;
};
MemoryRatios MeasureMemoryRatios(const fs::path& work) {
    HeadlessPlayer player(Modes(), Silent());
    long before = CurrentRssKilobytes();
    size_t heapBefore = mallinfo2().uordblks;
    bool opened = player.Open(work.string()).opened;
    long peak = MaxRssKilobytes();
    size_t heapAfter = mallinfo2().uordblks;
    double pixels = 0;
    const auto& scene = player.Engine().Scene();
    for (const auto& item : scene.items) {
        if (item->Picture()) {
            pixels += static_cast<double>(item->Picture()->Pitch()) * item->Picture()->Height();
        }
    }
    if (scene.canvas) {
        pixels += static_cast<double>(scene.canvas->Pitch()) * scene.canvas->Height();
    }
    MemoryRatios ratios;
    if (opened && pixels > 0) {
        ratios.peak = (peak - before) * 1024.0 / pixels;
        ratios.live = (static_cast<double>(heapAfter) - static_cast<double>(heapBefore)) / pixels;
    }
    return ratios;
}

constexpr const char* kPeakMemoryChild = "--peak-memory-of";
constexpr const char* kWarmChild = "--warm";
constexpr const char* kScalingChild = "--scaling-of";

// One load of a cached Work in this fresh process: seconds, growth of the peak resident size,
// the bytes of the pixels the scene holds (pictures, texts, canvas) and the number of objects.
struct ScalingFigures {
    double seconds = -1;
    double peakBytes = -1;
    double pixelBytes = -1;
    double objects = -1;
};

ScalingFigures MeasureScaling(const fs::path& work) {
    HeadlessPlayer player(Modes(), Silent());
    long before = CurrentRssKilobytes();
    auto start = std::chrono::steady_clock::now();
    bool opened = player.Open(work.string()).opened;
    ScalingFigures figures;
    if (!opened) {
        return figures;
    }
    figures.seconds = Seconds(std::chrono::steady_clock::now() - start);
    figures.peakBytes = static_cast<double>(MaxRssKilobytes() - before) * 1024.0;
    double pixels = 0;
    const auto& scene = player.Engine().Scene();
    for (const auto& item : scene.items) {
        if (item->Picture()) {
            pixels += static_cast<double>(item->Picture()->Pitch()) * item->Picture()->Height();
        }
        if (item->Text()) {
            pixels += static_cast<double>(item->Text()->Pitch()) * item->Text()->Height();
        }
    }
    if (scene.canvas) {
        pixels += static_cast<double>(scene.canvas->Pitch()) * scene.canvas->Height();
    }
    figures.pixelBytes = pixels;
    figures.objects = static_cast<double>(scene.items.size());
    return figures;
}

// Runs this program as `mode path` in a child held to a few gigabytes of address space, so that a
// Work that takes far too much fails there instead of taking the machine; its standard output.
std::string RunChild(const char* program, const char* mode, const fs::path& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t{6} << 30;
        setrlimit(RLIMIT_AS, &limit);
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        execl(program, program, mode, work.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string out;
    char text[256];
    for (ssize_t n; (n = read(pipeEnds[0], text, sizeof text)) > 0;) {
        out.append(text, static_cast<size_t>(n));
    }
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return out;
}

ScalingFigures ScalingOfLoad(const char* program, const fs::path& work) {
    RunChild(program, kWarmChild, work);  // extracts the package into its cache
    const std::string out = RunChild(program, kScalingChild, work);
    ScalingFigures f;
    if (std::sscanf(out.c_str(), "%lf %lf %lf %lf", &f.seconds, &f.peakBytes, &f.pixelBytes,
                    &f.objects) != 4) {
        return {};
    }
    return f;
}

MemoryRatios MemoryRatiosOfLoad(const char* program) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        execl(program, program, kPeakMemoryChild, setup->big.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char text[128] = {};
    ssize_t n = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    MemoryRatios ratios;
    if (n <= 0 || std::sscanf(text, "%lf %lf", &ratios.peak, &ratios.live) != 2) {
        return {};
    }
    return ratios;
}

// 10 objects of 10,000 random movers each, of every kind, on a 1280 x 1024 canvas.
pkg::WorkContent MoversWork() {
    pkg::WorkContent work;
    pkg::EnvironmentRecord environment;
    environment.frameCount = 400;
    environment.displayMode = pkg::DisplayModeText(1280, 1024, 32);
    work.environment = {{environment}};
    work.objects = {
        {{0, "bg", pkg::BackgroundColourData(0), std::string(pkg::kBackgroundColourKind), ""}}};
    work.world = std::vector<pkg::WorldRecord>{};
    for (int i = 0; i < 10; ++i) {
        pkg::RandomMotion motion;
        motion.type = i % 8;
        motion.speedMin = 100;
        motion.speedMax = 300;
        motion.legTimeMin = 500;
        motion.legTimeMax = 3000;
        motion.items = 10000;
        std::string name = Numbered("m", i);
        work.objects->push_back(
            {i + 1, name, Bitmap(16, 16, i), "bmp", pkg::RandomMotionSettings(motion)});
        work.world->push_back(
            {i, name, name, "", Key(0, 0, 0, 1, 1, 1, 0) + Key(1, 0, 0, 1, 1, 1, 0), {}});
    }
    return work;
}

// Seconds from a fresh open to the picture of `frame`: in one jump, or asking for every frame.
double SecondsToReach(const fs::path& work, int32_t frame, bool everyFrame) {
    HeadlessPlayer::Options options;
    options.modes = {{1280, 1024, 32}};
    HeadlessPlayer player(options, Silent());
    if (!player.Open(work.string()).opened) {
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    int result = 0;
    for (int32_t f = everyFrame ? 2 : frame; f <= frame && result == 0; ++f) {
        player.StepTo(f, result);
    }
    return result == 0 ? Seconds(std::chrono::steady_clock::now() - start) : -1;
}

void Goal(const char* name, double value, const char* op, double target) {
    bool met = value >= 0 && (op[0] == '<' ? value <= target : value >= target);
    if (value < 0) {
        std::printf("goal %s: not measured (target %s %.2f) missed\n", name, op, target);
        return;
    }
    std::printf("goal %s: %.3f (target %s %.2f) %s\n", name, value, op, target,
                met ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kPeakMemoryChild) {
        MemoryRatios ratios = MeasureMemoryRatios(argv[2]);
        std::printf("%f %f\n", ratios.peak, ratios.live);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == kWarmChild) {
        HeadlessPlayer player(Modes(), Silent());
        return player.Open(argv[2]).opened ? 0 : 1;
    }
    if (argc == 3 && std::string(argv[1]) == kScalingChild) {
        ScalingFigures f = MeasureScaling(argv[2]);
        std::printf("%f %f %f %f\n", f.seconds, f.peakBytes, f.pixelBytes, f.objects);
        return 0;
    }
    const char* program = argv[0];
    benchmark::Initialize(&argc, argv);
    char pattern[] = "/tmp/velmora-bench-engine-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    Setup s;
    s.folder = pattern;
    fs::create_directories(s.folder / "work");
    setenv("VELMORA_WORK_DIR", (s.folder / "work").c_str(), 1);
    s.heavy = s.folder / "heavy.spv";
    s.big = s.folder / "big.spv";
    pkg::WriteFileBytes(s.heavy,
                        pkg::EncodeWorkPackage(pkg::EncodeTableFile(pkg::WorkTables(HeavyWork()))));
    pkg::WriteFileBytes(s.big,
                        pkg::EncodeWorkPackage(pkg::EncodeTableFile(pkg::WorkTables(BigWork()))));
    setup = &s;
    {
        // The first opens extract the packages, so the load measured below reads the cache.
        HeadlessPlayer warm(Modes(), Silent());
        warm.Open(s.heavy.string());
        auto opened = warm.Open(s.big.string());
        s.bigCache = warm.Engine().Scene().work.tableFile;
        std::printf("the big Work: %zu objects, %zu tracks\n", warm.Engine().Scene().items.size(),
                    warm.Engine().Scene().tracks.size());
        if (!opened.opened) {
            std::fprintf(stderr, "the big Work did not load: %s\n", opened.message.c_str());
        }
    }

    benchmark::RegisterBenchmark("step_and_present_heavy_work", StepAndPresent)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("load_work_1000_objects_cached", LoadBigWork)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("plain_read_of_its_table_file", ReadTableFile)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double frame = MedianFrameSeconds(100);
    std::vector<double> loads;
    for (int i = 0; i < 3; ++i) {
        loads.push_back(LoadSeconds());
    }
    double load = Median(loads);
    double plain = PlainReadSeconds();
    MemoryRatios memory = MemoryRatiosOfLoad(program);
    std::printf("heavy Work frame: median %.3f ms of a %.1f ms frame\n", frame * 1000,
                s.heavyFrameMs);
    std::printf("load of the 1000-object Work: %.3f s; plain read of its table file: %.3f ms\n",
                load, plain * 1000);
    Goal("frame_of_frame_time", frame < 0 ? -1 : frame * 1000 / s.heavyFrameMs, "<=", 0.1);
    Goal("load_work_1000_seconds", load, "<=", 0.5);
    std::printf("memory of the load per decoded pixel byte: peak resident %.3f, live heap %.3f\n",
                memory.peak, memory.live);
    Goal("load_peak_memory_per_pixel_byte", memory.peak, "<=", 1.5);

    // Growth with the number of objects: 16 times the objects may take at most 20 times the time.
    const int counts[] = {1000, 4000, 16000};
    double textKilobytesBeyondPixels = -1;
    for (bool texts : {true, false}) {
        const char* kind = texts ? "text" : "picture";
        ScalingFigures figures[3];
        for (int k = 0; k < 3; ++k) {
            fs::path work = s.folder / (std::string(kind) + Numbered("-", counts[k]) + ".spv");
            pkg::WriteFileBytes(work, pkg::EncodeWorkPackage(pkg::EncodeTableFile(
                                          pkg::WorkTables(ManyObjects(texts, counts[k])))));
            figures[k] = ScalingOfLoad(program, work);
            fs::remove(work);
            std::printf(
                "load of %d %s objects: %.3f s, peak resident growth %.1f MB, pixels %.1f MB, "
                "%.0f objects\n",
                counts[k], kind, figures[k].seconds, figures[k].peakBytes / 1048576.0,
                figures[k].pixelBytes / 1048576.0, figures[k].objects);
        }
        const bool measured =
            figures[0].seconds > 0 && figures[2].seconds > 0 && figures[2].objects >= counts[2];
        Goal(texts ? "load_16x_text_objects_time_ratio" : "load_16x_picture_objects_time_ratio",
             measured ? figures[2].seconds / figures[0].seconds : -1, "<=", 20.0);
        if (texts && measured) {
            textKilobytesBeyondPixels =
                (figures[2].peakBytes - figures[2].pixelBytes) / counts[2] / 1024.0;
        }
    }
    Goal("text_object_memory_beyond_pixels_kb", textKilobytesBeyondPixels, "<=", 64.0);

    const fs::path movers = s.folder / "movers.sav";
    pkg::WriteFileBytes(movers, pkg::EncodeTableFile(pkg::WorkTables(MoversWork())));
    constexpr int32_t kMoversFrame = 100;
    const double painted = SecondsToReach(movers, kMoversFrame, true);
    const double jumped = SecondsToReach(movers, kMoversFrame, false);
    std::printf("frame %d of 10 x 10,000 movers: %.3f s painting every frame, %.3f s in a jump\n",
                kMoversFrame, painted, jumped);
    Goal("jump_to_frame_of_painting_every_frame",
         painted > 0 && jumped >= 0 ? jumped / painted : -1, "<=", 0.5);
    fs::remove_all(s.folder);
    return 0;
}
