#pragma once

#include <cstdint>
#include <filesystem>

#include "package/random_access_file.h"

namespace velmora::package {

// Results of InflateStream.
enum InflateResult : int {
    kInflateDone = 0,
    kInflateSourceMissing = 1,
    kInflateSourceUnreadable = 5,
    kInflateTargetNotCreated = 6,
    kInflateChunkFailed = 7,  // a chunk is too long, does not inflate, or is missing
    kInflateBadHeader = 10,   // format word not 0, a chunk length of 0 or above the bound, or a
                              // total length the stream's bytes or the caller's limit cannot hold
    kInflatePlatformError = 1111,
};

// The CompressedStream header: format word, reserved, 64-bit total length T, chunk length C,
// reserved; then ceil(T / C) chunks, each a 32-bit length L and one zlib stream of at most C
// bytes. A chunk is at most C + 1024 bytes long.
inline constexpr size_t kStreamHeaderSize = 24;
inline constexpr uint32_t kChunkSlack = 1024;
// No writer uses chunks anywhere near this; a larger C is a damaged header, not an allocation.
inline constexpr uint32_t kMaxChunkLength = 64u << 20;

struct InflateOptions {
    // Chunks are independent: this many inflate at once, written in order. 0: one per core.
    unsigned threads = 0;
    // The largest total length T accepted; a stream that claims more is refused before anything
    // is written (kInflateBadHeader).
    uint64_t maxTotal = UINT64_MAX;
};

// Deflate expands at most about 1032:1, so a stream of n bytes never holds more than this many
// times n: a header that claims more is a lie, refused before a byte is written.
inline constexpr uint64_t kMaxDeflateRatio = 1032;

// Inflates the CompressedStream in `source` into `target` (created or truncated). A target that
// was partly written stays on disk.
int InflateStream(const std::filesystem::path& source, const std::filesystem::path& target,
                  const InflateOptions& options = {});

// The same on bytes [begin, end) of an open file (a package's payload in place) into an open,
// empty target.
int InflateStreamRange(RandomAccessFile& source, int64_t begin, int64_t end,
                       RandomAccessFile& target, const InflateOptions& options = {});

}  // namespace velmora::package
