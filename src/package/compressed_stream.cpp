#include "package/compressed_stream.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "package/byte_order.h"

namespace velmora::package {
namespace {

// A buffer that grows without initialising its bytes, so pages zlib never writes stay untouched.
struct Buffer {
    std::unique_ptr<uint8_t[]> data;
    size_t capacity = 0;
    void Reserve(size_t size) {
        if (size > capacity) {
            data.reset(new uint8_t[size]);
            capacity = size;
        }
    }
};

// Reads the chunks of a stream one after another from a byte range of a file.
class ChunkReader {
  public:
    ChunkReader(RandomAccessFile& file, int64_t begin, int64_t end)
        : file_(file), position_(begin), end_(end) {}

    // Reads `size` bytes; kInflateDone, kInflateChunkFailed when the range ends first, or
    // kInflatePlatformError.
    int Read(void* out, size_t size) {
        if (position_ + static_cast<int64_t>(size) > end_) {
            return kInflateChunkFailed;
        }
        int64_t n = file_.ReadAt(position_, out, size);
        if (n < 0) {
            return kInflatePlatformError;
        }
        if (n != static_cast<int64_t>(size)) {
            return kInflateChunkFailed;
        }
        position_ += n;
        return kInflateDone;
    }

    // The next chunk into `buffer`; its length in `length`. A length above `limit` or beyond
    // the range fails before anything is allocated for it.
    int Next(uint32_t limit, Buffer& buffer, uint32_t& length) {
        uint8_t word[4];
        if (int r = Read(word, 4)) {
            return r;
        }
        length = ReadU32(word);
        if (length > limit || position_ + length > end_) {
            return kInflateChunkFailed;
        }
        buffer.Reserve(length);
        return Read(buffer.data.get(), length);
    }

  private:
    RandomAccessFile& file_;
    int64_t position_;
    int64_t end_;
};

// One chunk in flight: its compressed bytes and what they inflate to.
struct Slot {
    Buffer in;
    uint32_t inLength = 0;
    Buffer out;
    uLongf outLength = 0;
    int status = kInflateDone;
    bool ready = false;
};

void InflateSlot(Slot& slot, uint32_t capacity) {
    slot.out.Reserve(capacity);
    slot.outLength = capacity;
    int z = uncompress(slot.out.data.get(), &slot.outLength, slot.in.data.get(), slot.inLength);
    slot.status = z == Z_OK ? kInflateDone : kInflateChunkFailed;
}

int InflateSequentially(ChunkReader& reader, uint64_t count, uint32_t capacity,
                        RandomAccessFile& target) {
    Slot slot;
    int64_t written = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (int r = reader.Next(capacity, slot.in, slot.inLength)) {
            return r;
        }
        InflateSlot(slot, capacity);
        if (slot.status != kInflateDone) {
            return slot.status;
        }
        if (!target.WriteAt(written, slot.out.data.get(), slot.outLength)) {
            return kInflatePlatformError;
        }
        written += static_cast<int64_t>(slot.outLength);
    }
    return kInflateDone;
}

// Chunks in flight at most use this much buffer memory (a damaged header with a huge chunk
// length gets fewer slots, never more memory).
constexpr size_t kRingMemoryLimit = size_t{512} << 20;

// Reads chunks ahead into a ring of 2 x threads slots, inflates them on the workers and writes
// them in order: the output is the sequential one, and memory stays at the ring's buffers.
int InflateInParallel(ChunkReader& reader, uint64_t count, uint32_t capacity,
                      RandomAccessFile& target, unsigned threads) {
    size_t ring =
        std::clamp<size_t>(kRingMemoryLimit / (2 * size_t{capacity}), 2, 2 * size_t{threads});
    std::vector<Slot> slots(ring);
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable slotDone;
    std::deque<Slot*> queue;
    bool stopping = false;

    std::vector<std::jthread> workers;
    auto stop = [&] {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        workReady.notify_all();
        workers.clear();  // joins; a worker finishes the chunk it holds first
    };
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::unique_lock lock(mutex);
            while (true) {
                workReady.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) {
                    return;
                }
                Slot* slot = queue.front();
                queue.pop_front();
                lock.unlock();
                InflateSlot(*slot, capacity);
                lock.lock();
                slot->ready = true;
                slotDone.notify_all();
            }
        });
    }

    uint64_t read = 0;
    uint64_t written = 0;
    int64_t offset = 0;
    int inputResult = kInflateDone;
    int result = kInflateDone;
    while (written < count) {
        while (inputResult == kInflateDone && read < count && read - written < slots.size()) {
            Slot& slot = slots[read % slots.size()];
            inputResult = reader.Next(capacity, slot.in, slot.inLength);
            if (inputResult != kInflateDone) {
                break;
            }
            {
                std::lock_guard lock(mutex);
                slot.ready = false;
                queue.push_back(&slot);
            }
            workReady.notify_one();
            ++read;
        }
        if (written == read) {
            result = inputResult;  // the next chunk could not be read
            break;
        }
        Slot& slot = slots[written % slots.size()];
        {
            std::unique_lock lock(mutex);
            slotDone.wait(lock, [&] { return slot.ready; });
        }
        if (slot.status != kInflateDone) {
            result = slot.status;
            break;
        }
        if (!target.WriteAt(offset, slot.out.data.get(), slot.outLength)) {
            result = kInflatePlatformError;
            break;
        }
        offset += static_cast<int64_t>(slot.outLength);
        ++written;
    }
    stop();
    return result;
}

}  // namespace

int InflateStreamRange(RandomAccessFile& source, int64_t begin, int64_t end,
                       RandomAccessFile& target, const InflateOptions& options) {
    ChunkReader reader(source, begin, end);
    uint8_t header[kStreamHeaderSize];
    if (int r = reader.Read(header, sizeof header)) {
        return r == kInflatePlatformError ? r : kInflateBadHeader;
    }
    uint64_t total = ReadU64(header + 8);
    uint32_t chunkLength = ReadU32(header + 16);
    if (ReadU32(header) != 0 || chunkLength == 0 || chunkLength > kMaxChunkLength) {
        return kInflateBadHeader;
    }
    uint64_t count = total / chunkLength + (total % chunkLength != 0 ? 1 : 0);
    uint32_t capacity = chunkLength + kChunkSlack;
    unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<uint64_t>(threads, count));
    int result = threads <= 1 ? InflateSequentially(reader, count, capacity, target)
                              : InflateInParallel(reader, count, capacity, target, threads);
    if (!target.Flush() && result == kInflateDone) {
        result = kInflatePlatformError;
    }
    return result;
}

int InflateStream(const std::filesystem::path& source, const std::filesystem::path& target,
                  const InflateOptions& options) {
    std::error_code error;
    if (!std::filesystem::exists(source, error)) {
        return kInflateSourceMissing;
    }
    RandomAccessFile in;
    if (!in.Open(source, RandomAccessFile::Mode::Read)) {
        return kInflateSourceUnreadable;
    }
    RandomAccessFile out;
    if (!out.Open(target, RandomAccessFile::Mode::CreateTruncate)) {
        return kInflateTargetNotCreated;
    }
    int64_t length = in.Length();
    if (length < 0) {
        return kInflatePlatformError;
    }
    return InflateStreamRange(in, 0, length, out, options);
}

}  // namespace velmora::package
