// Compressed object data and the Work's memory budget: what a load may take is bounded by the
// budget, and only a stream zlib refuses fails to inflate.

#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_budget.h"
#include "package/object_data_writer.h"
#include "package/work_words.h"
#include "scene_fixture.h"

namespace velmora::scene {
namespace {

using testing::SceneFixture;
using testing::SolidBmp;

// Overwrites four bytes in place, lowest byte first: 2,000,000 (0x1E8480) becomes 80 84 1E 00. The
// buffer is not grown, so at + 4 must not pass its size.
void PutU32(package::Bytes& bytes, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

TEST(CompressedData, FailsOnlyWhenZlibReportsAnError) {
    const package::Bytes bmp = SolidBmp(6, 5, 0x00AA00);
    const uint32_t actual = static_cast<uint32_t>(bmp.size());
    struct Case {
        const char* what;
        int64_t statedMinusActual;
        int32_t result;
    };
    const Case cases[] = {
        {"exact length", 0, 0},
        {"stream shorter than the stated length", 100, 0},
        {"stream one byte shorter", 1, 0},
        {"stream longer than the stated length", -1, 5},
        {"stated length 0", -int64_t{actual}, 5},
    };
    for (const Case& c : cases) {
        SceneFixture scene;
        CSceneObject object(scene.context);
        package::Bytes data = package::CompressedObjectData(bmp);
        PutU32(data, package::kCompressedDataTag.size(),
               static_cast<uint32_t>(actual + c.statedMinusActual));
        EXPECT_EQ(object.LoadFromRecord(1, "p", data, "bmp", ""), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(object.ContentWidth(), 6) << c.what;
            EXPECT_EQ(object.Picture()->GetPixel(5, 4), 0x00AA00u) << c.what;
        }
    }
    SceneFixture scene;
    CSceneObject object(scene.context);
    package::Bytes garbage = package::CompressedObjectData(bmp);
    for (size_t k = package::kCompressedDataTag.size() + 4; k < garbage.size(); ++k)
        garbage[k] ^= 0x5A;
    EXPECT_EQ(object.LoadFromRecord(1, "p", garbage, "bmp", ""), 5);
}

TEST(CompressedData, SequenceEntriesWithALongerStatedLengthStillDecode) {
    SceneFixture scene;
    CSceneObject object(scene.context);
    package::Bytes entry = package::CompressedSequenceEntry(SolidBmp(5, 4, 0x333333));
    const size_t lengthAt = package::kCompressedEntryTag.size();
    const uint32_t stated =
        static_cast<uint32_t>(entry[lengthAt]) | static_cast<uint32_t>(entry[lengthAt + 1]) << 8;
    PutU32(entry, lengthAt, stated + 40);
    const package::Bytes blob = package::SequenceBlob({entry});
    ASSERT_EQ(object.LoadFromRecord(1, "s", blob, package::kSequenceKind, ""), 0);
    EXPECT_EQ(object.Sequence()->PictureWidth(0), 5);
    EXPECT_EQ(object.Sequence()->Picture(0)->GetPixel(4, 3), 0x333333u);
}

TEST(WorkBudget, PicturesThatWouldPassItFailToBuild) {
    const package::Bytes bmp = SolidBmp(64, 64, 0x123456);
    struct Case {
        const char* what;
        package::Bytes data;
        uint64_t inflated;  // held beside the pictures while the object is built
    };
    std::vector<Case> cases = {{"embedded", bmp, 0},
                               {"compressed", package::CompressedObjectData(bmp), bmp.size()}};
    for (const Case& c : cases) {
        SceneFixture scene;
        // What one decoded picture holds, measured on an unbounded budget.
        base::MemoryBudget probe(base::MemoryBudget::kUnlimited);
        scene.context.budget = &probe;
        uint64_t one = 0;
        {
            CSceneObject object(scene.context);
            ASSERT_EQ(object.LoadFromRecord(1, "p", c.data, "bmp", ""), 0);
            one = probe.Used();
        }
        EXPECT_GE(one, 64u * 64u * 4u) << c.what;
        EXPECT_EQ(probe.Used(), 0u) << c.what << ": a cleared object gives its bytes back";

        base::MemoryBudget budget(3 * one + one / 2 + c.inflated);
        scene.context.budget = &budget;
        std::vector<std::unique_ptr<CSceneObject>> objects;
        std::vector<int32_t> results;
        for (int k = 0; k < 8; ++k) {
            objects.push_back(std::make_unique<CSceneObject>(scene.context));
            results.push_back(objects.back()->LoadFromRecord(k, "p", c.data, "bmp", ""));
        }
        EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 1})) << c.what;
        EXPECT_EQ(objects[3]->Picture(), nullptr) << c.what;
        EXPECT_LE(budget.Used(), budget.Limit()) << c.what;
        objects[0].reset();
        CSceneObject again(scene.context);
        EXPECT_EQ(again.LoadFromRecord(9, "p", c.data, "bmp", ""), 0) << c.what;
    }
}

// A text or clock is a picture of its lines: its pixels count against the budget as a decoded
// picture's do, so a huge font over a long text fails to build instead of taking the memory.
TEST(WorkBudget, TextsAndClocksHoldTheirPixels) {
    package::LogFont font;
    font.height = -40;
    font.faceName = "MS Gothic";
    struct Case {
        const char* what;
        std::string_view kind;
        package::Bytes data;
    };
    const Case cases[] = {
        {"text", package::kTextKind,
         package::TextObjectData(font, 0xFFFFFF, 0, "Velmora\r\nWorks")},
        {"clock", package::kClockKind, package::ClockObjectData(font, 0xFFFFFF, 0, 3)}};
    for (const Case& c : cases) {
        SceneFixture scene;
        base::MemoryBudget probe(base::MemoryBudget::kUnlimited);
        scene.context.budget = &probe;
        uint64_t pixels = 0;
        {
            CSceneObject object(scene.context);
            ASSERT_EQ(object.LoadFromRecord(1, "t", c.data, c.kind, ""), 0) << c.what;
            pixels = uint64_t(object.ContentWidth()) * uint64_t(object.ContentHeight()) * 4;
            ASSERT_GT(pixels, 0u) << c.what;
            EXPECT_GE(probe.Used(), pixels) << c.what;
        }
        EXPECT_EQ(probe.Used(), 0u) << c.what << ": a cleared object gives its bytes back";

        base::MemoryBudget tight(pixels - 1);
        scene.context.budget = &tight;
        CSceneObject refused(scene.context);
        EXPECT_NE(refused.LoadFromRecord(1, "t", c.data, c.kind, ""), 0) << c.what;
        EXPECT_EQ(tight.Used(), 0u) << c.what;
    }
}

TEST(WorkBudget, InflationIsRefusedBeforeItAllocates) {
    // 4 MB of zeros, stored compressed under a kind that loads nothing from them.
    const package::Bytes zeros(4u << 20, 0);
    const package::Bytes data = package::CompressedObjectData(zeros);
    struct Case {
        uint64_t limit;
        int32_t result;
    };
    // The inflated size is 4 MB, or 4194304 bytes. A limit one byte below is refused and a limit
    // of exactly that size is accepted, so the comparison includes the limit itself.
    const Case cases[] = {{1u << 20, 5}, {(4u << 20) - 1, 5}, {4u << 20, 0}, {64u << 20, 0}};
    for (const Case& c : cases) {
        SceneFixture scene;
        base::MemoryBudget budget(c.limit);
        scene.context.budget = &budget;
        CSceneObject object(scene.context);
        EXPECT_EQ(object.LoadFromRecord(1, "x", data, "mp3", ""), c.result) << c.limit;
        EXPECT_EQ(budget.Used(), 0u) << "the inflated bytes are given back after the load";
    }
}

TEST(WorkBudget, SequencesCountTheirPicturesAndNotTheirEmptyEntries) {
    // Two million empty entries (8 MB) end as two million empty pictures that share one.
    const uint32_t empties = 2'000'000;
    package::Bytes blob(8 + 4 * size_t{empties}, 0);
    std::memcpy(blob.data(), "CONG", 4);
    PutU32(blob, 4, empties);
    SceneFixture scene;
    base::MemoryBudget budget(1u << 20);
    scene.context.budget = &budget;
    CSceneObject object(scene.context);
    ASSERT_EQ(object.LoadFromRecord(1, "s", blob, package::kSequenceKind, ""), 0);
    CContinueGraphics& sequence = *object.Sequence();
    EXPECT_EQ(sequence.Count(), static_cast<int32_t>(empties));
    EXPECT_EQ(sequence.PictureWidth(empties - 1), 1);
    EXPECT_EQ(sequence.Picture(empties - 1)->GetPixel(0, 0), 0u);
    EXPECT_EQ(sequence.Picture(7), sequence.Picture(empties - 1));
    EXPECT_LT(budget.Used(), budget.Limit());

    // Pictures are counted: five 64 x 64 pictures do not fit the room of two.
    const package::Bytes bmp = SolidBmp(64, 64, 0x445566);
    const package::Bytes five =
        package::SequenceBlob({bmp, bmp, package::CompressedSequenceEntry(bmp), bmp,
                               package::CompressedSequenceEntry(bmp)});
    base::MemoryBudget probe(base::MemoryBudget::kUnlimited);
    scene.context.budget = &probe;
    {
        CSceneObject whole(scene.context);
        ASSERT_EQ(whole.LoadFromRecord(1, "s", five, package::kSequenceKind, ""), 0);
        EXPECT_GE(probe.Used(), 5u * 64u * 64u * 4u);
    }
    base::MemoryBudget small(2 * 64 * 64 * 4 + 4096);
    scene.context.budget = &small;
    CSceneObject refused(scene.context);
    EXPECT_EQ(refused.LoadFromRecord(1, "s", five, package::kSequenceKind, ""), 1);
    EXPECT_EQ(refused.Sequence(), nullptr);
    EXPECT_EQ(small.Used(), 0u);
}

}  // namespace
}  // namespace velmora::scene
