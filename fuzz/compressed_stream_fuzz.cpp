// The CompressedStream decoder on arbitrary stream bytes, inflated once chunk after chunk and once
// on worker threads: both must give the same result and the same bytes, and no more bytes than
// the header's chunk count allows.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "fuzz_support.h"
#include "package/byte_order.h"
#include "package/compressed_stream.h"
#include "package/work_writer.h"

namespace {

struct Outcome {
    int result = 0;
    std::optional<velmora::package::Bytes> bytes;
};

Outcome Inflate(const std::filesystem::path& source, const std::filesystem::path& target,
                unsigned threads) {
    Outcome outcome;
    outcome.result = velmora::package::InflateStream(source, target, {.threads = threads});
    outcome.bytes = velmora::package::ReadFileBytes(target);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace p = velmora::package;
    const std::filesystem::path& folder = velmora::fuzz::ScratchFolder();
    const std::filesystem::path source = folder / "stream.dlh";
    if (!velmora::fuzz::WriteScratchFile(source, {data, size})) {
        return 0;
    }
    const Outcome one = Inflate(source, folder / "one.pdh", 1);
    const Outcome three = Inflate(source, folder / "three.pdh", 3);
    if (one.result != three.result || one.bytes != three.bytes || !one.bytes) {
        velmora::fuzz::CheckFailed("one thread and three give different results or bytes");
    }
    if (size >= p::kStreamHeaderSize) {
        const uint64_t total = p::ReadU64(data + 8);
        const uint32_t chunk = p::ReadU32(data + 16);
        // A chunk inflates to at most its chunk length plus the slack.
        if (chunk != 0 && one.result == p::kInflateDone) {
            const uint64_t chunks = total / chunk + (total % chunk != 0 ? 1 : 0);
            if (chunks < (uint64_t{1} << 40) &&
                one.bytes->size() > chunks * (uint64_t{chunk} + p::kChunkSlack)) {
                velmora::fuzz::CheckFailed("more bytes than the chunks can hold");
            }
        }
    }
    return 0;
}
