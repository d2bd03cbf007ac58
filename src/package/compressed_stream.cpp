#include "package/compressed_stream.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "base/joining_thread.h"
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

    int64_t Position() const { return position_; }
    int64_t End() const { return end_; }
    int Skip(uint32_t size) {
        if (position_ + size > end_) {
            return kInflateChunkFailed;
        }
        position_ += size;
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
};

void InflateSlot(Slot& slot, uint32_t capacity) {
    slot.out.Reserve(capacity);
    slot.outLength = capacity;
    int z = uncompress(slot.out.data.get(), &slot.outLength, slot.in.data.get(), slot.inLength);
    slot.status = z == Z_OK ? kInflateDone : kInflateChunkFailed;
}

// Inflates `count` chunks one by one, writing from `written` on; `written` ends past the output.
int InflateSequentially(ChunkReader& reader, uint64_t count, uint32_t capacity,
                        RandomAccessFile& target, int64_t& written) {
    Slot slot;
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

// The same with one inflating thread, while a second one reads the next chunk and writes the one
// before: the file's copies no longer add to the inflation time. Two slots, so memory stays at
// 4 (C + 1024). Chunk k goes into slot k % 2 once chunk k - 2 is written.
int InflateWithHelper(ChunkReader& reader, uint64_t count, uint32_t capacity,
                      RandomAccessFile& target) {
    Slot slots[2];
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t read = 0;      // chunks read into their slot
    uint64_t inflated = 0;  // chunks inflated and ready to write
    uint64_t written = 0;
    int readResult = kInflateDone;
    bool writeFailed = false;
    bool stopping = false;
    base::JoiningThread helper([&] {
        int64_t offset = 0;
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] {
                return stopping || written < inflated ||
                       (readResult == kInflateDone && read < count && read - written < 2);
            });
            if (written < inflated) {
                Slot& slot = slots[written % 2];
                lock.unlock();
                bool ok = target.WriteAt(offset, slot.out.data.get(), slot.outLength);
                offset += static_cast<int64_t>(slot.outLength);
                lock.lock();
                writeFailed = writeFailed || !ok;
                ++written;
            } else if (stopping) {
                return;
            } else {
                Slot& slot = slots[read % 2];
                lock.unlock();
                int r = reader.Next(capacity, slot.in, slot.inLength);
                lock.lock();
                if (r == kInflateDone) {
                    ++read;
                } else {
                    readResult = r;
                }
            }
            changed.notify_all();
        }
    });
    int result = kInflateDone;
    for (uint64_t i = 0; i < count; ++i) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock,
                         [&] { return read > i || readResult != kInflateDone || writeFailed; });
            if (writeFailed) {
                result = kInflatePlatformError;
                break;
            }
            if (read <= i) {
                result = readResult;
                break;
            }
        }
        Slot& slot = slots[i % 2];
        InflateSlot(slot, capacity);
        if (slot.status != kInflateDone) {
            result = slot.status;
            break;
        }
        std::lock_guard lock(mutex);
        ++inflated;
        changed.notify_all();
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return written == inflated; });
    if (writeFailed && result == kInflateDone) {
        result = kInflatePlatformError;
    }
    stopping = true;
    changed.notify_all();
    return result;
}

// One chunk handed to the workers: where its compressed bytes lie and what became of it.
struct Job {
    uint64_t index = 0;
    int64_t offset = 0;  // of the compressed bytes, after the length word
    uint32_t length = 0;
    int status = kInflateDone;
    bool fullSize = false;  // inflated to its regular size and written in place
    bool done = false;
};

// Every chunk but the last inflates to exactly C bytes, so a regular chunk's place in the output
// is known before the chunks before it are done: the workers read, inflate and write their
// chunks on their own file handles, in any order. The main thread reads only the length words
// and follows completion in order; at the first damaged chunk everything after the chunks before
// it is cut off, and from an irregular chunk on (one that inflates short, which the format
// allows) the rest is inflated one by one, so the output is always the sequential one. Memory:
// two buffers of C + 1024 per worker.
int InflateInParallel(ChunkReader& reader, RandomAccessFile& source, uint64_t total,
                      uint32_t chunkLength, uint64_t count, RandomAccessFile& target,
                      unsigned threads) {
    const uint32_t capacity = chunkLength + kChunkSlack;
    std::vector<Job> ring(4 * size_t{threads});
    std::mutex mutex;
    std::condition_variable workReady;
    std::condition_variable jobDone;
    std::deque<Job*> queue;
    bool stopping = false;
    bool openFailed = false;

    std::vector<base::JoiningThread> workers;
    workers.reserve(threads);
    auto work = [&] {
        RandomAccessFile in;
        RandomAccessFile out;
        Slot slot;
        bool usable = in.Open(source.Path(), RandomAccessFile::Mode::Read) &&
                      out.Open(target.Path(), RandomAccessFile::Mode::ReadWriteCreate);
        std::unique_lock lock(mutex);
        openFailed = openFailed || !usable;
        while (true) {
            workReady.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) {
                return;
            }
            Job* job = queue.front();
            queue.pop_front();
            lock.unlock();
            slot.in.Reserve(job->length);
            int status = kInflatePlatformError;
            bool fullSize = false;
            if (usable && in.ReadAt(job->offset, slot.in.data.get(), job->length) ==
                              static_cast<int64_t>(job->length)) {
                slot.inLength = job->length;
                InflateSlot(slot, capacity);
                status = slot.status;
                uint64_t expected = job->index + 1 < count
                                        ? chunkLength
                                        : total - (count - 1) * uint64_t{chunkLength};
                if (status == kInflateDone && slot.outLength == expected) {
                    fullSize = true;
                    if (!out.WriteAt(static_cast<int64_t>(job->index * chunkLength),
                                     slot.out.data.get(), slot.outLength)) {
                        status = kInflatePlatformError;
                    }
                }
            }
            lock.lock();
            job->status = status;
            job->fullSize = fullSize;
            job->done = true;
            jobDone.notify_all();
        }
    };
    for (unsigned t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            // A process at its thread limit: the workers that did start share the chunks.
            break;
        }
    }
    if (workers.empty()) {
        // None did: nothing is read yet, so the chunks inflate on this thread.
        int64_t written = 0;
        return InflateSequentially(reader, count, capacity, target, written);
    }

    uint64_t issued = 0;
    uint64_t completed = 0;
    int scanResult = kInflateDone;
    int result = kInflateDone;
    std::optional<Job> irregular;
    while (completed < count) {
        while (scanResult == kInflateDone && issued < count && issued - completed < ring.size()) {
            uint8_t word[4];
            scanResult = reader.Read(word, 4);
            if (scanResult != kInflateDone) {
                break;
            }
            uint32_t length = ReadU32(word);
            int64_t at = reader.Position();
            if (length > capacity || reader.Skip(length) != kInflateDone) {
                scanResult = kInflateChunkFailed;
                break;
            }
            Job& job = ring[issued % ring.size()];
            {
                std::lock_guard lock(mutex);
                job = Job{issued, at, length};
                queue.push_back(&job);
            }
            workReady.notify_one();
            ++issued;
        }
        if (completed == issued) {
            result = scanResult;
            break;
        }
        Job& job = ring[completed % ring.size()];
        {
            std::unique_lock lock(mutex);
            jobDone.wait(lock, [&] { return job.done; });
        }
        if (job.status != kInflateDone) {
            result = job.status;
            break;
        }
        if (!job.fullSize) {
            irregular = job;
            break;
        }
        ++completed;
    }
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    workReady.notify_all();
    workers.clear();  // joins; each worker's handles are closed, its writes flushed
    if (openFailed && result == kInflateDone && !irregular) {
        result = kInflatePlatformError;
    }

    int64_t outputEnd = static_cast<int64_t>(completed * chunkLength);
    if (irregular) {
        ChunkReader rest(source, irregular->offset - 4, reader.End());
        result = InflateSequentially(rest, count - irregular->index, capacity, target, outputEnd);
    } else if (result == kInflateDone) {
        outputEnd = static_cast<int64_t>(total);
    }
    if (!target.Truncate(outputEnd) && result == kInflateDone) {
        result = kInflatePlatformError;
    }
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
    const uint64_t streamBytes = static_cast<uint64_t>(end - reader.Position());
    if (total > options.maxTotal ||
        (streamBytes < UINT64_MAX / kMaxDeflateRatio && total > streamBytes * kMaxDeflateRatio)) {
        return kInflateBadHeader;
    }
    uint64_t count = total / chunkLength + (total % chunkLength != 0 ? 1 : 0);
    uint32_t capacity = chunkLength + kChunkSlack;
    unsigned threads =
        options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<uint64_t>(threads, count));
    int result = kInflateDone;
    if (threads > 1) {
        result = InflateInParallel(reader, source, total, chunkLength, count, target, threads);
    } else {
        try {
            result = InflateWithHelper(reader, count, capacity, target);
        } catch (const std::system_error&) {
            // No thread can be started (a process at its limit, a build without threads): the
            // helper fails before anything is read, so the same chunks inflate on this thread.
            int64_t written = 0;
            result = InflateSequentially(reader, count, capacity, target, written);
        }
    }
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
    if (std::filesystem::is_directory(source, error) ||
        !in.Open(source, RandomAccessFile::Mode::Read)) {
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
