// Per-frame cost of the timeline: EvaluateFrame on every track, then DrawTracks, for a scene of
// 200 tracks whose key scripts have 40 lines, as a share of a 50 ms frame (20 frames per second).

#include <benchmark/benchmark.h>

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
            record.objectName = object->name;
            record.scriptText = Script(t);
            auto track = std::make_unique<scene::CKeyTrack>(context);
            track->Load(record, object.get());
            track->SetRunning(true);
            objects.push_back(std::move(object));
            tracks.push_back(std::move(track));
        }
    }
    void Evaluate() {
        for (auto& track : tracks)
            track->EvaluateFrame(frame, true);
        frame = frame % (context.lastFrame - 1) + 1;
    }
    void Draw() { scene::CKeyTrack::DrawTracks(canvas, tracks, 320, 240, 1.0); }
};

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
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // Nanoseconds per iteration, whatever unit the run is shown in.
            const double ns = run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            perFrameNs[run.benchmark_name()] = ns;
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
    const bool met = evaluate >= 0 && evaluate <= 0.02;
    std::printf("goal scene-evaluate-frame: %.4f (target <= 0.02) %s\n", evaluate,
                met ? "met" : "missed");
    benchmark::Shutdown();
    return 0;
}
