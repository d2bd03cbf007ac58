// Per-frame cost of the timeline: the evaluation of every track, then the drawing and the media
// commands, for a scene of 200 tracks whose key scripts have 40 lines, as a share of a 50 ms
// frame (20 frames per second).
// Beside it, in the same run: one track of a million key lines against one of 40 lines, one
// object of 10,000 random copies on a full-screen canvas against clearing that canvas, and the
// heap a parsed script of a million key lines holds against the bytes of its text.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../tests/render/bmp_file.h"
#include "package/key_script_writer.h"
#include "render/surface.h"
#include "scene/key_track.h"
#include "scene/scene_object.h"

namespace {

using namespace velmora;

constexpr int kTracks = 200;
constexpr int kKeys = 40;
constexpr int kFramesPerKey = 10;
constexpr double kFrameBudgetNs = 50e6;

// A typical script: the start line, then keys every 10 frames that show the object, move it,
// scale it and fade it, with an effect now and then.
std::string Script(int seed) {
    std::string script;
    for (int k = 0; k < kKeys; ++k) {
        package::KeyCommands key;
        key.frame = k * kFramesPerKey;
        key.show = true;
        key.move = {static_cast<double>((seed * 37 + k * 53) % 600 - 300),
                    static_cast<double>((seed * 17 + k * 29) % 400 - 200)};
        key.mftion = {1.0 + (k % 3) * 0.25, 1.0 + (k % 2) * 0.5};
        if (k % 4 == 1)
            key.opacity = 0.5;
        if (k % 10 == 3)
            key.effect = {1, 400};
        script += package::VisualKeyLine(key);
    }
    return script;
}

struct Scene {
    scene::SceneContext context;
    std::vector<std::unique_ptr<scene::CSceneObject>> objects;
    scene::TrackList tracks;
    render::CSurface canvas;
    base::CRandom random{1};
    int frame = 1;

    Scene() {
        context.contentWidth = 640;
        context.contentHeight = 480;
        context.msPerFrame = 50;
        context.lastFrame = kKeys * kFramesPerKey;
        context.random = &random;
        canvas.CreateBlank(640, 480, 32);
        const auto bmp = render::testing::SolidBmp(24, 24, 0x00404040);
        for (int t = 0; t < kTracks; ++t) {
            auto object = std::make_unique<scene::CSceneObject>(context);
            std::string name = std::to_string(t);
            name.insert(0, 1, 'o');
            if (object->LoadFromRecord(t, name, bmp, "bmp",
                                       t % 2 ? "GraphicMoveType1," : "GraphicMoveType0,") != 0) {
                std::fprintf(stderr, "the benchmark's picture does not load\n");
                std::abort();
            }
            scene::WorldObjectRecord record;
            record.id = t;
            record.objectName = object->Name();
            record.scriptText = Script(t);
            auto track = std::make_unique<scene::CKeyTrack>(context);
            track->Load(record, object.get());
            track->SetRunning(true);
            objects.push_back(std::move(object));
            tracks.push_back(std::move(track));
        }
    }
    void Evaluate() {
        scene::CKeyTrack::EvaluateTracks(tracks, frame, true);
        frame = frame % (context.lastFrame - 1) + 1;
    }
    // The frame's other steps: drawing, then the media commands.
    void Draw() {
        scene::CKeyTrack::DrawTracks(canvas, tracks, 320, 240, 1.0);
        scene::CKeyTrack::ApplyMediaCommands(tracks);
    }
};

// One picture object with one track on a canvas of the given size.
struct OneTrack {
    scene::SceneContext context;
    std::unique_ptr<scene::CSceneObject> object;
    scene::TrackList tracks;
    render::CSurface canvas;
    base::CRandom random{1};
    int frame = 1;

    OneTrack(int width, int height, int picture, const std::string& settings,
             const std::string& script, int frames) {
        context.contentWidth = width;
        context.contentHeight = height;
        context.msPerFrame = 50;
        context.lastFrame = frames;
        context.random = &random;
        canvas.CreateBlank(width, height, 32);
        object = std::make_unique<scene::CSceneObject>(context);
        if (object->LoadFromRecord(1, "o", render::testing::SolidBmp(picture, picture, 0x00406080),
                                   "bmp", settings) != 0) {
            std::fprintf(stderr, "the benchmark's picture does not load\n");
            std::abort();
        }
        scene::WorldObjectRecord record;
        record.objectName = "o";
        record.scriptText = script;
        tracks.push_back(std::make_unique<scene::CKeyTrack>(context));
        tracks.back()->Load(record, object.get());
        tracks.back()->SetRunning(true);
    }
    void Frame(bool draw) {
        tracks[0]->EvaluateFrame(frame, true);
        if (draw)
            scene::CKeyTrack::DrawTracks(canvas, tracks, context.contentWidth / 2,
                                         context.contentHeight / 2, 1.0);
        frame = frame % (context.lastFrame - 1) + 1;
    }
};

// A key line every frame, a million of them, each showing and moving the object.
std::string LongScript(int keys) {
    std::string script;
    for (int k = 0; k < keys; ++k) {
        package::KeyCommands key;
        key.frame = k;
        key.show = true;
        key.move = {static_cast<double>(k % 200), static_cast<double>(k % 100)};
        script += package::VisualKeyLine(key);
    }
    return script;
}

void BM_OneTrackOf40Keys(benchmark::State& state) {
    static OneTrack track(640, 480, 24, "GraphicMoveType0,", Script(3), kKeys * kFramesPerKey);
    for (auto _ : state) {
        track.Frame(false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneTrackOf40Keys)->Unit(benchmark::kMicrosecond);

void BM_OneTrackOfAMillionKeys(benchmark::State& state) {
    static OneTrack track(640, 480, 24, "GraphicMoveType0,", LongScript(1'000'000), 1'000'000);
    // From the middle of the script on, where a walk from the first line costs the most.
    track.frame = std::max(track.frame, 500'000);
    for (auto _ : state) {
        track.Frame(false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneTrackOfAMillionKeys)->Unit(benchmark::kMicrosecond);

const std::string& MillionKeyScript() {
    static const std::string script = LongScript(1'000'000);
    return script;
}

void BM_ParseAMillionKeys(benchmark::State& state) {
    const std::string& script = MillionKeyScript();
    for (auto _ : state) {
        scene::KeyTable table;
        table.Parse(script);
        benchmark::DoNotOptimize(table.keyCount);
    }
}
BENCHMARK(BM_ParseAMillionKeys)->Unit(benchmark::kMillisecond);

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // small blocks and the mapped ones of large vectors
}

// The heap bytes one parsed key line holds, and the bytes of its text, for the million-key script.
struct KeyMemory {
    double tableBytesPerKey = -1;
    double textBytesPerKey = -1;
};
KeyMemory MeasureKeyMemory() {
    const std::string& script = MillionKeyScript();
    const size_t before = HeapInUse();
    auto table = std::make_unique<scene::KeyTable>();
    table->Parse(script);
    const size_t after = HeapInUse();
    KeyMemory memory;
    if (table->keyCount > 0 && after >= before) {
        const double keys = table->keyCount;
        memory.tableBytesPerKey = static_cast<double>(after - before) / keys;
        memory.textBytesPerKey = static_cast<double>(script.size()) / keys;
    }
    return memory;
}

OneTrack& TenThousandMovers() {
    static OneTrack track(1280, 1024, 160,
                          "GraphicMoveType2,RMType1,RML100,RMB300,RMTL-1,RMTB-1,RMNITEMS10000",
                          "key(0,hide)\r\nkey(1,show,move(0,0))\r\nkey(100000,show)\r\n", 100000);
    return track;
}

void BM_TenThousandMoversFrame(benchmark::State& state) {
    OneTrack& track = TenThousandMovers();
    for (auto _ : state) {
        track.canvas.FillColour(0);
        track.Frame(true);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TenThousandMoversFrame)->Unit(benchmark::kMillisecond);

void BM_ClearFullScreenCanvas(benchmark::State& state) {
    OneTrack& track = TenThousandMovers();
    for (auto _ : state) {
        track.canvas.FillColour(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearFullScreenCanvas)->Unit(benchmark::kMillisecond);

Scene& SharedScene() {
    static Scene scene;
    return scene;
}

void BM_EvaluateFrame(benchmark::State& state) {
    Scene& scene = SharedScene();
    for (auto _ : state) {
        scene.Evaluate();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EvaluateFrame)->Unit(benchmark::kMicrosecond);

void BM_EvaluateAndDrawFrame(benchmark::State& state) {
    Scene& scene = SharedScene();
    for (auto _ : state) {
        scene.canvas.FillColour(0);
        scene.Evaluate();
        scene.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EvaluateAndDrawFrame)->Unit(benchmark::kMicrosecond);

// The reference of the same run: clearing the canvas, the least any frame costs.
void BM_ClearCanvas(benchmark::State& state) {
    Scene& scene = SharedScene();
    for (auto _ : state) {
        scene.canvas.FillColour(0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearCanvas)->Unit(benchmark::kMicrosecond);

class GoalReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            // Nanoseconds per iteration, whatever unit the run is shown in; a repeated benchmark
            // counts by the median of its repetitions, which also stands when only the aggregates
            // are reported.
            const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Iteration) {
                perFrameNs.emplace(run.run_name.str(), ns);
            } else if (run.aggregate_name == "median") {
                perFrameNs[run.run_name.str()] = ns;
            }
        }
    }
    std::map<std::string, double> perFrameNs;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto share = [&](const char* name) {
        auto it = reporter.perFrameNs.find(name);
        return it == reporter.perFrameNs.end() ? -1.0 : it->second / kFrameBudgetNs;
    };
    const double evaluate = share("BM_EvaluateFrame");
    const double whole = share("BM_EvaluateAndDrawFrame");
    const double clear = share("BM_ClearCanvas");
    std::printf(
        "frame of 200 tracks: evaluation %.4f, evaluation + drawing %.4f, canvas clear %.4f "
        "of a 50 ms frame\n",
        evaluate, whole, clear);
    auto goal = [](const char* name, double value, double target) {
        const bool met = value >= 0 && value <= target;
        std::printf("goal %s: %.4f (target <= %.2f) %s\n", name, value, target,
                    met ? "met" : "missed");
    };
    goal("scene-evaluate-frame", evaluate, 0.02);
    const double shortTrack = share("BM_OneTrackOf40Keys");
    const double longTrack = share("BM_OneTrackOfAMillionKeys");
    const double movers = share("BM_TenThousandMoversFrame");
    const double fullClear = share("BM_ClearFullScreenCanvas");
    std::printf(
        "one track: 40 keys %.6f, a million keys %.6f; 10,000 movers on 1280 x 1024 "
        "%.4f, its canvas clear %.4f of a 50 ms frame\n",
        shortTrack, longTrack, movers, fullClear);
    // A million keys may cost what a few dozen more halvings of the key list cost, not a walk.
    goal("million-key-track-frame", shortTrack > 0 ? longTrack / shortTrack : -1, 10.0);
    // However many copies, a frame paints the canvas a bounded number of times.
    goal("ten-thousand-movers-frame", fullClear > 0 ? movers / fullClear : -1, 40.0);
    auto perMillion = [&](const char* name) {
        auto it = reporter.perFrameNs.find(name);
        return it == reporter.perFrameNs.end() ? -1.0 : it->second / 1e6;
    };
    const KeyMemory memory = MeasureKeyMemory();
    std::printf(
        "a million key lines: parsed in %.1f ms; the table holds %.1f bytes per key, its text "
        "%.1f\n",
        perMillion("BM_ParseAMillionKeys"), memory.tableBytesPerKey, memory.textBytesPerKey);
    // The parsed keys may take no more room than the text they were read from.
    goal("key-table-bytes-per-key",
         memory.textBytesPerKey > 0 ? memory.tableBytesPerKey / memory.textBytesPerKey : -1, 1.0);
    benchmark::Shutdown();
    return 0;
}
