// Each benchmark runs beside its reference in the same run; the goal lines at the end compare
// them. The generated Works live in a temporary folder that is removed at the end.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "package/byte_order.h"
#include "package/compressed_stream.h"
#include "package/table_file_recordset.h"
#include "package/table_sections.h"
#include "package/work_package.h"
#include "package/work_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora::package;

// Used both as the encoder's chunk length and to size the reference's output buffer in ZlibAlone,
// so the two stay in step when it changes.
constexpr uint32_t kChunk = 1 << 20;
// Cut into objects of 4 MiB, which makes 50 pictures with ids 0 to 49.
constexpr size_t kWorkBytes = size_t{200} << 20;
constexpr int kWalkRecords = 10000;

// Picture-like object data: runs of smooth gradients and of noise, about 3:1 under zlib.
Bytes PictureLikeData(size_t size, uint32_t seed) {
    Bytes data(size);
    // A fixed seed for each object gives the same bytes on every run, so figures from different
    // runs compare the same work.
    std::minstd_rand random(seed);
    for (size_t at = 0; at < size; at += 4096) {
        size_t end = std::min(size, at + 4096);
        bool noisy = random() % 4 == 0;
        uint8_t base = static_cast<uint8_t>(random());
        for (size_t i = at; i < end; ++i) {
            // In a smooth block the value climbs by one every 64 bytes with a jitter of 0 to 2,
            // and the cast wraps it at 256: with base 250, offset 640 gives 260 to 262, stored as
            // 4 to 6.
            data[i] = noisy ? static_cast<uint8_t>(random())
                            : static_cast<uint8_t>(base + (i - at) / 64 + (random() % 3));
        }
    }
    return data;
}

// Writes both generated Works to disk and owns their folder. The benchmarks reach it through the
// global pointer below, so it has to outlive the benchmark run.
struct Fixture {
    fs::path folder;
    fs::path package;
    fs::path walkTable;
    Bytes stream;  // the package's payload, for the reference
    PackageSettings settings;

    Fixture() {
        // The process id keeps two runs at the same time apart; the removal that follows clears
        // what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("velmora-bench-formats-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "work");
        // Replacing the permissions drops the group and other bits that the umask let through,
        // leaving the folder to its owner alone.
        fs::permissions(folder / "work", fs::perms::owner_all, fs::perm_options::replace);
        // The last argument overwrites a value inherited from the caller's environment, so the
        // variable names the same folder as settings.workFolder.
        setenv("VELMORA_WORK_DIR", (folder / "work").c_str(), 1);

        WorkContent work;
        constexpr size_t kObjectBytes = size_t{4} << 20;
        for (size_t i = 0; i * kObjectBytes < kWorkBytes; ++i) {
            work.objects->push_back(
                {.id = static_cast<int32_t>(i),
                 .name = "picture" + std::to_string(i),
                 .data = PictureLikeData(kObjectBytes, static_cast<uint32_t>(i)),
                 .kind = "bmp"});
        }
        Bytes table = EncodeTableFile(WorkTables(work));
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        stream =
            EncodeCompressedStream(table, {.chunkLength = kChunk, .level = 6, .threads = cores});
        package = folder / "big.spv";
        WriteFileBytes(package, EncodePackage(stream, {}));
        settings = {.programPath = "velmora-bench-formats", .workFolder = folder / "work"};
        // The chunk count rounds up: a table of 200 MiB and one byte counts as 201 chunks. The
        // sizes in MB round down.
        std::printf("generated Work: %zu MB table file, %zu MB package, %zu chunks\n",
                    table.size() >> 20, stream.size() >> 20, (table.size() + kChunk - 1) / kChunk);

        WorkContent walk;
        std::vector<int32_t> ids(kWalkRecords);
        for (int i = 0; i < kWalkRecords; ++i) {
            ids[static_cast<size_t>(i)] = i;
        }
        // Records are stored out of id order, with a fixed seed so that the order repeats from run
        // to run.
        std::shuffle(ids.begin(), ids.end(), std::minstd_rand(7));
        for (int32_t id : ids) {
            walk.world->push_back({.id = id,
                                   .eventName = "event",
                                   .objectName = "object" + std::to_string(id),
                                   .program1 = "key(0,show,move(0.000,0.000))\r\nkey(" +
                                               std::to_string(id) + ",hide)\r\n"});
        }
        walkTable = folder / "walk.sav";
        // Written as a bare table file, not a package, so Walk and PlainRead open it directly and
        // never go through the extraction cache.
        WriteFileBytes(walkTable, EncodeTableFile(WorkTables(walk)));
    }
    ~Fixture() { fs::remove_all(folder); }

    // Removes the cached table and its .src companion. A file that does not exist is no error for
    // fs::remove, so this also works before the first extraction.
    void DropCache() {
        fs::path cache = CacheFileFor(package, settings.workFolder);
        fs::remove(cache);
        fs::remove(cache.string() + ".src");
    }
};

// Set in main before any benchmark runs; it points at a local of main and owns nothing.
Fixture* fixture = nullptr;

// Inflates the package's payload chunk by chunk on one thread, from memory and without writing a
// file, as the reference for the extraction goals.
void ZlibAlone(benchmark::State& state) {
    const Bytes& s = fixture->stream;
    uint64_t total = ReadU64(s.data() + 8);
    Bytes out(kChunk + 1024);
    for (auto _ : state) {
        size_t at = kStreamHeaderSize;
        uint64_t produced = 0;
        // Each chunk is a four-byte length followed by that many compressed bytes, so a length of
        // 1000 moves the position on by 1004.
        while (at + 4 <= s.size()) {
            uint32_t length = ReadU32(s.data() + at);
            // uncompress reads this as the room available and overwrites it with the size
            // produced, so it must be set again for each chunk.
            uLongf outLength = out.size();
            uncompress(out.data(), &outLength, s.data() + at + 4, length);
            produced += outLength;
            at += 4 + length;
        }
        benchmark::DoNotOptimize(produced);
        if (produced != total) {
            state.SkipWithError("the reference did not inflate everything");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

// Times a full extraction. Each pass has to start without a cache, or PrepareTableFile could
// answer from the one left by the pass before; the removal is kept out of the timing.
void Extract(benchmark::State& state, unsigned threads, bool staging) {
    PackageSettings settings = fixture->settings;
    settings.threads = threads;
    settings.staging = staging;
    for (auto _ : state) {
        state.PauseTiming();
        fixture->DropCache();
        state.ResumeTiming();
        auto result = PrepareTableFile(fixture->package, settings);
        // This check runs while the clock does, so its cost is part of the extraction figure.
        if (!result || !IsCacheCurrent(fixture->package, result->tableFile)) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
}

ino_t Inode(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_ino;
}

// The untimed first call leaves a current cache behind, whichever benchmarks ran before. Comparing
// the inode afterwards shows whether the loop really reused that file or had it replaced by a new
// one.
void Reopen(benchmark::State& state) {
    auto first = PrepareTableFile(fixture->package, fixture->settings);
    fs::path cache = first.value().tableFile;
    ino_t inode = Inode(cache);
    for (auto _ : state) {
        auto result = PrepareTableFile(fixture->package, fixture->settings);
        benchmark::DoNotOptimize(result);
    }
    if (Inode(cache) != inode) {
        state.SkipWithError("the cache was extracted again");
    }
}

void FileLookup(benchmark::State& state) {
    for (auto _ : state) {
        std::error_code error;
        benchmark::DoNotOptimize(fs::status(fixture->package, error));
    }
}

// The section is built and opened anew in every pass, so the figure covers opening the table as
// well as stepping through its records.
void Walk(benchmark::State& state) {
    for (auto _ : state) {
        WorldTableSection world;
        world.OpenTable(fixture->walkTable, world.TableName(),
                        {&world.id, &world.eventName, &world.objectName, &world.position,
                         &world.program1, &world.program2});
        int visited = 0;
        for (world.MoveFirst(); !world.IsEOF(); world.MoveNext()) {
            ++visited;
        }
        if (visited != kWalkRecords) {
            state.SkipWithError("the walk missed records");
        }
    }
}

void PlainRead(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = ReadFileBytes(fixture->walkTable);
        benchmark::DoNotOptimize(bytes);
    }
}

// Keeps the per-iteration real time of every benchmark, by name, beside the console output.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A benchmark that failed leaves no entry, which Goal then reports as not measured.
            if (!run.error_occurred) {
                // The function name comes without the suffixes for iterations and real time, so it
                // equals the registered name. Dividing by the unit's multiplier brings every entry
                // to seconds: 250 ms / 1000 = 0.25.
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

// With 8 cores the target is 3.2. The single-core value, about 0.95, allows the same 5 percent
// loss as the one-thread slowdown goal.
double ParallelExtractionTarget(unsigned cores) {
    if (cores >= 4) {
        return 0.4 * cores;
    }
    return cores >= 2 ? 1.7 : 1.0 / 1.05;
}

// Compares numerator time / denominator time with the target. A speedup puts the reference on top:
// 2.0 s against 0.5 s gives 4.0, which meets 3.2. A slowdown puts the measured benchmark on top
// and sets atLeast to false.
void Goal(const Collector& c, const char* name, const std::string& numerator,
          const std::string& denominator, bool atLeast, double target) {
    auto n = c.seconds.find(numerator);
    auto d = c.seconds.find(denominator);
    // A benchmark left out by a filter has no entry either, and its goal counts as missed. The
    // outcome is only printed; main returns 0 regardless.
    if (n == c.seconds.end() || d == c.seconds.end() || d->second <= 0) {
        std::printf("goal %s: not measured (target %s %.2f) missed\n", name,
                    atLeast ? ">=" : "<=", target);
        return;
    }
    double ratio = n->second / d->second;
    bool met = atLeast ? ratio >= target : ratio <= target;
    std::printf("goal %s: %.2f (target %s %.2f) %s\n", name, ratio, atLeast ? ">=" : "<=", target,
                met ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Fixture work;
    fixture = &work;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The names registered here are the keys that the Goal calls look up, so a rename has to be
    // made in both places. Real time is used because CPU time of the main thread would leave out
    // the extraction's worker threads.
    benchmark::RegisterBenchmark("zlib_uncompress_1_thread", ZlibAlone)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("extract_all_cores", Extract, cores, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("extract_all_cores_staged", Extract, cores, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("extract_1_thread", Extract, 1u, false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("reopen_cached", Reopen)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("file_lookup", FileLookup)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("walk_10000_records", Walk)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("plain_read", PlainRead)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // The parallel target grows with the machine, without steps: 0.4x the cores from 4 cores on
    // (6.4x with 16, 6x with 15), 1.7x with 2 or 3, and no loss on one core.
    double target = ParallelExtractionTarget(cores);
    std::printf("cores: %u\n", cores);
    Goal(collector, "extract_parallel_speedup", "zlib_uncompress_1_thread", "extract_all_cores",
         true, target);
    Goal(collector, "extract_parallel_staged_speedup", "zlib_uncompress_1_thread",
         "extract_all_cores_staged", true, target);
    Goal(collector, "extract_one_thread_slowdown", "extract_1_thread", "zlib_uncompress_1_thread",
         false, 1.05);
    // A reopen checks the private work folder (4 calls), the package's markers (open, seek to
    // the end, two reads at their places, close: about 8) and the cache's time and identity (two
    // look-ups, a small read): about 20 system calls, each about one file look-up.
    Goal(collector, "reopen_cached_in_file_lookups", "reopen_cached", "file_lookup", false, 20.0);
    Goal(collector, "walk_against_plain_read", "walk_10000_records", "plain_read", false, 20.0);
    return 0;
}
