// Movies and sounds of a Work count against its memory budget like its pictures: an object whose
// frame buffers or sound buffers would pass the budget fails to build, and gives back what it took.

#include <gtest/gtest.h>

#include "../media/clip_maker.h"
#include "base/memory_budget.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

using testing::SceneFixture;

TEST(WorkBudget, MoviesAndSoundsThatWouldPassItFailToBuild) {
    struct Case {
        const char* kind;
        std::filesystem::path file;
        int32_t refused;  // the object's load code
    };
    const Case cases[] = {
        {"avi", media::testing::Clip(media::testing::ClipFormats()[0], 320, 240, 1, false), 20},
        {"wav", media::testing::Sound("budget.wav", {"-c:a", "pcm_s16le"}, 1), 1},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.kind;
        const package::Bytes bytes = media::testing::ReadFile(c.file);
        SceneFixture scene;
        // What one object holds, measured on an unbounded budget.
        base::MemoryBudget probe(base::MemoryBudget::kUnlimited);
        scene.context.budget = &probe;
        uint64_t one = 0;
        {
            CSceneObject object(scene.context);
            ASSERT_EQ(object.LoadFromRecord(1, "m", bytes, c.kind, ""), 0) << c.kind;
            one = probe.Used();
        }
        EXPECT_GT(one, 0u) << c.kind;
        EXPECT_EQ(probe.Used(), 0u) << c.kind << ": a cleared object gives its bytes back";

        base::MemoryBudget budget(2 * one + one / 2);
        scene.context.budget = &budget;
        std::vector<std::unique_ptr<CSceneObject>> objects;
        std::vector<int32_t> results;
        for (int k = 0; k < 4; ++k) {
            objects.push_back(std::make_unique<CSceneObject>(scene.context));
            results.push_back(objects.back()->LoadFromRecord(k, "m", bytes, c.kind, ""));
        }
        EXPECT_EQ(results, (std::vector<int32_t>{0, 0, c.refused, c.refused})) << c.kind;
        EXPECT_LE(budget.Used(), budget.Limit()) << c.kind;
        objects[0].reset();
        CSceneObject again(scene.context);
        EXPECT_EQ(again.LoadFromRecord(9, "m", bytes, c.kind, ""), 0) << c.kind;
    }
}

}  // namespace
}  // namespace velmora::scene
