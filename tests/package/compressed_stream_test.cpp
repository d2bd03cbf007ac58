/*
 * Checks InflateStream and its counterpart EncodeCompressedStream by packing known bytes, writing
 * the stream to a temporary folder, inflating it into a second file there and comparing that file
 * and the returned code with what is expected. Damaged and hand-built streams start from an
 * encoded one and are patched at fixed header offsets or at chunk boundaries found by walking the
 * length prefixes. Most cases repeat with several thread counts, since neither the output nor the
 * code may depend on how the chunks are shared out.
 */
#include "package/compressed_stream.h"

#include <gtest/gtest.h>

#include "package/byte_order.h"
#include "package/work_writer.h"
#include "table_test_support.h"
#include "thread_room.h"

namespace velmora::package {
namespace {

using testing::FileBytes;
using testing::TempFolder;
using velmora::testing::RunWithRoomFor;
using velmora::testing::ThreadStackBytes;

// The generator is seeded with a constant and wraps modulo 2^32, so a given size gives the same
// bytes on each run. Values stay between 0 and 18 (at most 6 + 12), which is what lets them
// compress.
Bytes Sample(size_t size) {
    Bytes data(size);
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        data[i] = static_cast<uint8_t>((x >> 16) % 7 + i % 13);  // compressible, not trivial
    }
    return data;
}

TEST(InflateStream, ChunksInflateInOrderWithAnyThreadCount) {
    struct Case {
        size_t total;
        uint32_t chunk;
    };
    // In order: no chunks at all, an exact multiple of the chunk length, a last chunk of 17 bytes,
    // one chunk far from full, and 5000 chunks of a single byte.
    const Case cases[] = {
        {0, 4096}, {4096 * 3, 4096}, {4096 * 3 + 17, 4096}, {100, 1 << 20}, {5000, 1}};
    for (const Case& c : cases) {
        TempFolder dir;
        Bytes data = Sample(c.total);
        ASSERT_TRUE(
            WriteFileBytes(dir / "s.dlh", EncodeCompressedStream(data, {.chunkLength = c.chunk})));
        for (unsigned threads : {1u, 3u, 16u}) {
            EXPECT_EQ(InflateStream(dir / "s.dlh", dir / "t.pdh", {threads}), kInflateDone)
                << c.total << "/" << c.chunk << " threads " << threads;
            EXPECT_TRUE(FileBytes(dir / "t.pdh") == data) << c.total << " threads " << threads;
        }
    }
}

TEST(InflateStream, DamagedStreamsGiveTheirCodeAndKeepTheChunksBefore) {
    const uint32_t chunk = 1000;
    Bytes data = Sample(chunk * 5);
    Bytes good = EncodeCompressedStream(data, {.chunkLength = chunk});
    const size_t firstChunk = kStreamHeaderSize;
    // A chunk is a 4-byte compressed length followed by that many bytes. Two steps over such
    // records from the end of the header land on the length field of the third chunk.
    const size_t thirdChunk = [&] {
        size_t at = firstChunk;
        for (int i = 0; i < 2; ++i) {
            at += 4 + ReadU32(good.data() + at);
        }
        return at;
    }();
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int expected;
        // Length of the prefix of the original data that the target must hold after the failure; 2
        // * chunk means the two chunks before the damaged one.
        size_t keptBytes;
    };
    // The header holds the total in bytes 8 to 15, low word first, and the chunk length at 16. A
    // compressed length of chunk + 1000 is 2000, still within the bound of 2024, so it takes the
    // check against the stream's end to refuse it. Flipping the byte at thirdChunk + 4 spoils the
    // first byte of the zlib header, whose low four bits must be 8 for deflate.
    const Case cases[] = {
        {"format word", [](Bytes& b) { b[0] = 1; }, kInflateBadHeader, 0},
        {"chunk length 0", [](Bytes& b) { StoreU32(b.data() + 16, 0); }, kInflateBadHeader, 0},
        {"chunk length beyond bound",
         [](Bytes& b) { StoreU32(b.data() + 16, kMaxChunkLength + 1); }, kInflateBadHeader, 0},
        {"header cut", [](Bytes& b) { b.resize(20); }, kInflateBadHeader, 0},
        {"compressed length above C + 1024",
         [&](Bytes& b) { StoreU32(b.data() + thirdChunk, chunk + 1025); }, kInflateChunkFailed,
         2 * chunk},
        {"compressed length past the end",
         [&](Bytes& b) { StoreU32(b.data() + thirdChunk, chunk + 1000); }, kInflateChunkFailed,
         2 * chunk},
        {"bad zlib bytes", [&](Bytes& b) { b[thirdChunk + 4] ^= 0xFF; }, kInflateChunkFailed,
         2 * chunk},
        {"chunks run out", [&](Bytes& b) { b.resize(thirdChunk); }, kInflateChunkFailed, 2 * chunk},
        // A total that the stream's bytes could never inflate to (deflate gives at most 1032
        // bytes per byte) is refused before anything is written; one at the bound is tried and
        // fails where the chunks run out.
        {"total far beyond the chunks", [](Bytes& b) { StoreU32(b.data() + 12, 0x7FFFFFFF); },
         kInflateBadHeader, 0},
        {"total one past what the bytes can hold",
         [](Bytes& b) {
             // Replacing the low word is enough, because the high word is already 0 for a total of
             // 5000. With 100 bytes after the header, 103200 would be the bound and 103201 is
             // refused.
             StoreU32(b.data() + 8,
                      static_cast<uint32_t>((b.size() - kStreamHeaderSize) * 1032 + 1));
         },
         kInflateBadHeader, 0},
        {"total exactly what the bytes can hold",
         [](Bytes& b) {
             // All five real chunks inflate and are kept, then the missing sixth gives the
             // failure.
             StoreU32(b.data() + 8, static_cast<uint32_t>((b.size() - kStreamHeaderSize) * 1032));
         },
         kInflateChunkFailed, 5 * chunk},
    };
    for (const Case& c : cases) {
        // With 8 threads the fourth and fifth chunks may be inflated before the third is found
        // bad, yet the target must still end at byte 2000.
        for (unsigned threads : {1u, 8u}) {
            TempFolder dir;
            // The damage is done in place, so each run needs a fresh copy.
            Bytes damaged = good;
            c.damage(damaged);
            ASSERT_TRUE(WriteFileBytes(dir / "s.dlh", damaged));
            EXPECT_EQ(InflateStream(dir / "s.dlh", dir / "t.pdh", {threads}), c.expected)
                << c.name << " threads " << threads;
            EXPECT_TRUE(FileBytes(dir / "t.pdh") == Bytes(data.begin(), data.begin() + c.keptBytes))
                << c.name << " threads " << threads;
        }
    }
}

// The caller's limit on the total (the Work's memory budget) refuses a stream that claims more,
// however well its bytes would inflate, and admits one of exactly the limit.
TEST(InflateStream, ATotalAboveTheCallersLimitIsRefusedBeforeAnythingIsWritten) {
    const uint32_t chunk = 4096;
    Bytes data(40 * chunk, 0);  // zeros: far below the deflate bound
    TempFolder dir;
    ASSERT_TRUE(
        WriteFileBytes(dir / "s.dlh", EncodeCompressedStream(data, {.chunkLength = chunk})));
    struct Case {
        uint64_t limit;
        int expected;
    };
    // The limit is inclusive: 163839 refuses these 163840 bytes, 163840 admits them. The refused
    // case runs first, while no earlier run has left a full target in the shared folder.
    for (const Case& c : {Case{data.size() - 1, kInflateBadHeader}, Case{data.size(), kInflateDone},
                          Case{UINT64_MAX, kInflateDone}}) {
        for (unsigned threads : {1u, 4u}) {
            EXPECT_EQ(InflateStream(dir / "s.dlh", dir / "t.pdh", {threads, c.limit}), c.expected)
                << c.limit << " threads " << threads;
            EXPECT_EQ(FileBytes(dir / "t.pdh").size(), c.expected == kInflateDone ? data.size() : 0)
                << c.limit;
        }
    }
}

// The format lets a chunk inflate to less than C: everything after it moves up, with any number
// of threads.
TEST(InflateStream, AShortChunkMovesTheRestUp) {
    const uint32_t chunk = 4096;
    Bytes data = Sample(chunk * 6);
    std::vector<size_t> sizes = {chunk, chunk, chunk / 2, chunk, chunk, 100};
    // Encoding nothing supplies a header with the right chunk length, to which the records are
    // added by hand.
    Bytes stream = EncodeCompressedStream({}, {.chunkLength = chunk});
    StoreU32(stream.data() + 8, chunk * 6);  // T claims six full chunks
    Bytes expected;
    size_t at = 0;
    for (size_t size : sizes) {
        Bytes piece(data.begin() + at, data.begin() + at + size);
        // A piece is never longer than the chunk length, so it encodes to one record; its own
        // header is dropped on insertion.
        Bytes one = EncodeCompressedStream(piece, {.chunkLength = chunk});
        stream.insert(stream.end(), one.begin() + kStreamHeaderSize, one.end());
        expected.insert(expected.end(), piece.begin(), piece.end());
        at += size;
    }
    TempFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "s.dlh", stream));
    // The fourth chunk must land at 10240, not at 3 * 4096 = 12288, so a thread cannot place its
    // output from the chunk's index alone. The result is 18532 bytes against a claimed 24576 and
    // still counts as done.
    for (unsigned threads : {1u, 2u, 8u}) {
        EXPECT_EQ(InflateStream(dir / "s.dlh", dir / "t.pdh", {threads}), kInflateDone);
        EXPECT_TRUE(FileBytes(dir / "t.pdh") == expected) << threads;
    }
}

// A process at its limit of threads still inflates and compresses every chunk: on the threads that
// could start, or on its own when none could.
TEST(CompressedStream, AProcessAtItsThreadLimitStillDoesAllTheChunks) {
#ifdef VELMORA_SANITIZER_SHADOW
    GTEST_SKIP() << "the address-space cap cannot be used beside the sanitizer's shadow memory";
#endif
    const size_t stack = ThreadStackBytes();
    ASSERT_GT(stack, 1u << 20);
    const Bytes data = Sample(4096 * 24 + 5);
    const Bytes stream = EncodeCompressedStream(data, {.chunkLength = 4096});
    TempFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / "s.dlh", stream));
    struct Case {
        const char* name;
        size_t room;
    };
    // Room is counted in thread stacks: half a stack cannot hold one more thread, one and a half
    // hold one but not two.
    for (const Case& c : {Case{"no thread", stack / 2}, Case{"one thread", stack + stack / 2}}) {
        // Without this, the target of the previous case could satisfy the comparison below.
        std::filesystem::remove(dir / "t.pdh");
        // The death test runs in a child process, so the cap does not reach the test itself. The
        // file the child writes outlives it and is compared here afterwards.
        EXPECT_EXIT(
            RunWithRoomFor(
                c.room,
                [&] { return InflateStream(dir / "s.dlh", dir / "t.pdh", {8}) == kInflateDone; }),
            ::testing::ExitedWithCode(0), "")
            << c.name;
        EXPECT_TRUE(FileBytes(dir / "t.pdh") == data) << c.name;
        // Encoded bytes would be lost with the child, so they are compared inside it and the exit
        // code carries the verdict. They must equal the stream made without the cap.
        EXPECT_EXIT(RunWithRoomFor(c.room,
                                   [&] {
                                       return EncodeCompressedStream(
                                                  data, {.chunkLength = 4096, .threads = 8}) ==
                                              stream;
                                   }),
                    ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

TEST(InflateStream, MissingSourceAndUncreatableTarget) {
    TempFolder dir;
    EXPECT_EQ(InflateStream(dir / "none.dlh", dir / "t.pdh"), kInflateSourceMissing);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.pdh"));
    ASSERT_TRUE(WriteFileBytes(dir / "s.dlh", EncodeCompressedStream(Sample(10), {})));
    // The source is valid here, so the absent parent folder is what fails; it is not created on
    // the way.
    EXPECT_EQ(InflateStream(dir / "s.dlh", dir / "no-folder" / "t.pdh"), kInflateTargetNotCreated);
    // A folder as source exists but cannot be read as a stream, which has a code apart from a
    // missing one.
    EXPECT_EQ(InflateStream(dir.path(), dir / "t.pdh"), kInflateSourceUnreadable);
}

}  // namespace
}  // namespace velmora::package
