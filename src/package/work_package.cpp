/*
 * Turns a packed Work into a table file that can be opened, reusing an earlier extraction where
 * possible. PrepareTableFile drives the steps: marker check, package time, cache lock, comparison,
 * and extraction on a mismatch. Extraction inflates into a uniquely named file beside the cache
 * and renames it into place once the inflation is complete. The modification time and the `.src`
 * identity file together make a cache current, so the identity is removed before the cache is
 * replaced and written last. The returned CacheHold keeps the lock and settles whether the cache
 * stays.
 */
#include "package/work_package.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "base/file_errors.h"
#include "base/file_lock.h"
#include "base/file_time.h"
#include "base/memory_budget.h"
#include "base/path.h"
#include "base/temp_file_list.h"
#include "base/work_folder.h"
#include "package/byte_order.h"
#include "package/compressed_stream.h"
#include "package/random_access_file.h"
#include "package/table_file_format.h"
#include "package/work_words.h"

namespace velmora::package {
namespace {

namespace fs = std::filesystem;

constexpr size_t kCopyBlock = 1 << 20;

base::Fatal Corrupt(const PackageSettings& settings) {
    return {kCorruptPackageExitCode, CorruptPackageMessage(settings.programPath)};
}

bool IsMarker(const uint8_t* bytes) {
    return std::memcmp(bytes, kPackageMarker.data(), kMarkerLength) == 0;
}

// The marker's offset from the trailer, when the file ends with one.
std::optional<int64_t> TrailerOffset(RandomAccessFile& file, int64_t length) {
    uint8_t trailer[kTrailerLength];
    if (length < static_cast<int64_t>(kTrailerLength) ||
        file.ReadAt(length - kTrailerLength, trailer, kTrailerLength) != kTrailerLength ||
        std::memcmp(trailer + 4, "END", 3) != 0) {
        return std::nullopt;
    }
    // The offset is unsigned 32 bits and is widened before any arithmetic; it is not yet checked
    // against the file length.
    return int64_t{ReadU32(trailer)};
}

// A short read counts as no marker, so an offset too near or past the end of the file is refused
// here.
bool DoubledMarkerAt(RandomAccessFile& file, int64_t offset) {
    uint8_t markers[2 * kMarkerLength];
    return file.ReadAt(offset, markers, sizeof markers) == sizeof markers && IsMarker(markers) &&
           IsMarker(markers + kMarkerLength);
}

// Searches from the start for a marker directly followed by a second one.
bool HasDoubledMarker(RandomAccessFile& file, int64_t length) {
    // One byte less than a marker pair. A pair starting at the last place a block answers for,
    // 1048575, ends at 1048707, which is exactly 1048576 + 131, so the buffer holds it whole.
    const size_t overlap = 2 * kMarkerLength - 1;
    const auto* marker = reinterpret_cast<const uint8_t*>(kPackageMarker.data());
    Bytes block(kCopyBlock + overlap);
    for (int64_t start = 0; start < length; start += kCopyBlock) {
        int64_t n = file.ReadAt(start, block.data(), block.size());
        if (n <= 0) {
            return false;
        }
        auto end = block.begin() + n;
        for (auto at = block.begin(); at < end;) {
            at = std::search(at, end, marker, marker + kMarkerLength);
            if (at == end || at - block.begin() >= static_cast<ptrdiff_t>(kCopyBlock)) {
                break;  // the next block sees this place again, whole
            }
            // Checked by a fresh read from the file, so the second marker need not lie within the
            // bytes in `block`.
            if (DoubledMarkerAt(file, start + (at - block.begin()))) {
                return true;
            }
            // The place directly after this marker was just checked and holds no second one, so
            // the search resumes one byte beyond it.
            at += kMarkerLength + 1;
        }
    }
    return false;
}

// The package a cache was made from: its full path (made absolute, not resolved, so that the
// check stays a few look-ups) and its size. The time is the cache file's own.
std::string IdentityOf(const fs::path& package) {
    // The path is part of the identity because packages of the same name in different folders,
    // such as `/a/x.spv` and `/b/x.spv`, map to the same cache file. A package whose size cannot
    // be read is recorded as size 0.
    std::error_code error;
    fs::path full = fs::absolute(package, error).lexically_normal();
    uintmax_t size = fs::file_size(package, error);
    return "size " + std::to_string(error ? 0 : size) + "\npath " + full.string() + "\n";
}

fs::path IdentityFile(const fs::path& cache) {
    return fs::path(cache.string() + ".src");
}

// Reads at most 4096 bytes. A missing or unreadable file gives an empty string, which matches no
// identity, since IdentityOf begins its text with "size ".
std::string ReadSmallFile(const fs::path& path) {
    RandomAccessFile file;
    char buffer[4096];
    int64_t n =
        file.Open(path, RandomAccessFile::Mode::Read) ? file.ReadAt(0, buffer, sizeof buffer) : 0;
    return std::string(buffer, static_cast<size_t>(std::max<int64_t>(n, 0)));
}

// Takes the package's time from the caller, so PrepareTableFile compares and later stamps with one
// and the same reading. The times must be equal, not merely ordered: a package replaced by an
// older one also fails the match. A time that cannot be read on either side counts as no match.
bool CacheMatches(const fs::path& package, std::optional<int64_t> packageTime,
                  const fs::path& cache) {
    auto cacheTime = base::FileModifiedSeconds(cache);
    return packageTime && cacheTime && *packageTime == *cacheTime &&
           ReadSmallFile(IdentityFile(cache)) == IdentityOf(package);
}

// A new file beside `target`, named after it with a random suffix, opened exclusively. It is
// listed in the process's temporary-file list before anything is written to it, so that what a
// run killed halfway leaves (a partial cache, a staging copy) goes with the next normal run.
std::optional<fs::path> CreateUniqueBeside(const fs::path& target, RandomAccessFile& file) {
    // Exclusive creation fails on a name already taken, and the next round draws another suffix.
    // Staying in the target's folder lets the callers rename the result over the target within one
    // file system.
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        fs::path name = target.string() + suffix;
        if (file.Open(name, RandomAccessFile::Mode::CreateExclusive)) {
            base::ProcessTempFileList().AddTempFile(name);
            return name;
        }
    }
    return std::nullopt;
}

// Writes under a temporary name and renames, so a reader finds no half-written identity. On false
// the temporary file is removed, and an identity already in place is left as it was.
bool WriteIdentity(const fs::path& cache, const std::string& identity) {
    RandomAccessFile file;
    auto temporary = CreateUniqueBeside(IdentityFile(cache), file);
    if (!temporary) {
        return false;
    }
    bool written = file.WriteAt(0, identity.data(), identity.size()) && file.Flush();
    file.Close();
    std::error_code error;
    if (written) {
        fs::rename(*temporary, IdentityFile(cache), error);
    }
    if (!written || error) {
        fs::remove(*temporary, error);
        return false;
    }
    return true;
}

// Copies the payload to a staging file in 1 MiB blocks, each read at its absolute position.
bool CopyPayload(RandomAccessFile& package, int64_t begin, int64_t length,
                 RandomAccessFile& staging) {
    Bytes block(kCopyBlock);
    // With a length of 2.5 MiB the rounds copy 1, 1 and 0.5 MiB. `done` is both the offset into
    // the payload and the position in the staging file. A short read ends the copy with false.
    for (int64_t done = 0; done < length;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(kCopyBlock, length - done));
        if (package.ReadAt(begin + done, block.data(), n) != static_cast<int64_t>(n) ||
            !staging.WriteAt(done, block.data(), n)) {
            return false;
        }
        done += static_cast<int64_t>(n);
    }
    return staging.Flush();
}

uint64_t TableFileLimit(const PackageSettings& settings) {
    return settings.maxTableFileBytes != 0 ? settings.maxTableFileBytes
                                           : base::MemoryBudget::DefaultLimit();
}

base::Fatal DiskFull(const fs::path& target, uint64_t needed, unsigned long long free) {
    return {kPlatformErrorExitCode, base::DescribeFileError(ENOSPC, target) + " (the Work needs " +
                                        std::to_string(needed) + " bytes, " + std::to_string(free) +
                                        " are free)"};
}

// The total length the stream at `payload` claims, when its header can be read.
std::optional<uint64_t> ClaimedLength(RandomAccessFile& file, int64_t payload) {
    uint8_t header[kStreamHeaderSize];
    if (file.ReadAt(payload, header, sizeof header) != static_cast<int64_t>(sizeof header)) {
        return std::nullopt;
    }
    // This is only what the header says; nothing has been inflated to confirm it, so the caller
    // weighs it against its limits before relying on it.
    return ReadU64(header + 8);
}

// One lock per cache and process: a second hold in the same process (a test, a reopening while
// the last hold lives) shares it instead of waiting for itself.
base::Expected<std::shared_ptr<base::FileLock>> LockCache(const fs::path& cache) {
    // Stays locked while the file lock is acquired, so a second thread asking for the same cache
    // finds the finished entry instead of requesting the file lock itself.
    static std::mutex mutex;
    // Weak pointers, so the map does not prolong a lock: it is released with its last hold, and
    // the expired entry is replaced at the next request.
    static std::map<fs::path, std::weak_ptr<base::FileLock>> held;
    std::lock_guard guard(mutex);
    if (auto lock = held[cache].lock()) {
        return lock;
    }
    auto acquired = base::FileLock::Acquire(cache.string() + ".lock");
    if (!acquired) {
        return base::Unexpected{acquired.error()};
    }
    auto lock = std::make_shared<base::FileLock>(std::move(acquired).value());
    held[cache] = lock;
    return lock;
}

base::Expected<fs::path, base::Fatal> WorkFolder(const PackageSettings& settings) {
    auto folder = settings.workFolder.empty() ? base::PrivateWorkFolder()
                                              : base::EnsurePrivateFolder(settings.workFolder);
    if (!folder) {
        return base::Unexpected{base::Fatal{kPlatformErrorExitCode, folder.error().message}};
    }
    return *folder;
}

}  // namespace

std::string CorruptPackageMessage(const fs::path& programPath) {
    return programPath.string() + "\n         のプログラムは壊れています。";
}

fs::path CacheFileFor(const fs::path& package, const fs::path& workFolder) {
    base::PathParts parts = base::SplitPosixPath(package.string());
    // The extension is compared without regard to ASCII case, and whatever is not `.scr` gets
    // `.pdh`.
    std::string extension = base::FoldAsciiLower(parts.extension);
    return workFolder / (parts.baseName + (extension == ".scr" ? ".ddh" : ".pdh"));
}

// Takes no lock, so the answer may be outdated by the time it is used; PrepareTableFile makes its
// own comparison under the lock.
bool IsCacheCurrent(const fs::path& package, const fs::path& cache) {
    return CacheMatches(package, base::FileModifiedSeconds(package), cache);
}

void KeepCacheCurrent(const fs::path& package, int64_t packageTime, const fs::path& cache) {
    // A package that is gone has no time and so compares unequal. The identity also catches a
    // package whose size changed while its time in seconds stayed the same.
    if (base::FileModifiedSeconds(package) == packageTime &&
        ReadSmallFile(IdentityFile(cache)) == IdentityOf(package)) {
        base::SetFileModifiedSeconds(cache, packageTime);
    }
}

std::optional<base::Fatal> CheckPackage(const fs::path& path, const PackageSettings& settings) {
    RandomAccessFile file;
    if (!file.Open(path, RandomAccessFile::Mode::Read)) {
        return std::nullopt;
    }
    int64_t length = file.Length();
    // A trailer settles the matter: if its offset does not lead to a marker pair, the package is
    // corrupt and no search is made. The slow search through the file serves files without a
    // trailer. InflatePackageTo is stricter and needs the trailer, because it takes the payload's
    // position from it.
    if (auto offset = TrailerOffset(file, length)) {
        if (DoubledMarkerAt(file, *offset)) {
            return std::nullopt;
        }
        return Corrupt(settings);
    }
    if (HasDoubledMarker(file, length)) {
        return std::nullopt;
    }
    return Corrupt(settings);
}

ExtractOutcome InflatePackageTo(const fs::path& package, RandomAccessFile& target,
                                const PackageSettings& settings) {
    ExtractOutcome outcome;
    RandomAccessFile file;
    if (!file.Open(package, RandomAccessFile::Mode::Read)) {
        outcome.fatal = base::Fatal{kPlatformErrorExitCode, package.string() + ": cannot be read"};
        return outcome;
    }
    int64_t length = file.Length();
    auto offset = TrailerOffset(file, length);
    // The last condition keeps the payload length from going negative. In a file of 1000 bytes
    // with offset 300, the payload starts at 300 + 149 = 449 and has 1000 - 449 - 7 = 544 bytes.
    if (!offset || !DoubledMarkerAt(file, *offset) ||
        *offset + static_cast<int64_t>(kPackageHeaderLength + kTrailerLength) > length) {
        outcome.fatal = Corrupt(settings);
        return outcome;
    }
    int64_t payload = *offset + static_cast<int64_t>(kPackageHeaderLength);
    int64_t payloadLength = length - payload - static_cast<int64_t>(kTrailerLength);
    InflateOptions options{settings.threads, TableFileLimit(settings)};
    // Refused at once rather than after the disk has filled: a claim the stream could hold and
    // the disk cannot.
    if (auto claimed = ClaimedLength(file, payload);
        claimed && *claimed <= options.maxTotal &&
        *claimed <= static_cast<uint64_t>(std::max<int64_t>(payloadLength, 0)) * kMaxDeflateRatio) {
        auto free = base::FreeDiskBytes(target.Path().parent_path());
        if (free && *claimed > *free) {
            outcome.fatal = DiskFull(target.Path().parent_path(), *claimed, *free);
            return outcome;
        }
    }
    if (!settings.staging) {
        outcome.inflateResult =
            InflateStreamRange(file, payload, payload + payloadLength, target, options);
        return outcome;
    }
    RandomAccessFile staging;
    fs::path folder = target.Path().parent_path();
    base::PathParts parts = base::SplitPosixPath(package.string());
    auto stagingPath = CreateUniqueBeside(folder / (parts.baseName + ".dlh"), staging);
    if (!stagingPath) {
        outcome.fatal = Corrupt(settings);
        return outcome;
    }
    // Both ways run the same inflation with the same options; only the source file and the range
    // differ. A failed copy is reported as a platform error with nothing written to the target.
    outcome.inflateResult = CopyPayload(file, payload, payloadLength, staging)
                                ? InflateStreamRange(staging, 0, payloadLength, target, options)
                                : kInflatePlatformError;
    staging.Close();
    std::error_code error;
    fs::remove(*stagingPath, error);
    return outcome;
}

ExtractOutcome ExtractPackage(const fs::path& package, const fs::path& cache, int64_t packageTime,
                              const PackageSettings& settings) {
    RandomAccessFile target;
    auto temporary = CreateUniqueBeside(cache, target);
    if (!temporary) {
        ExtractOutcome outcome;
        outcome.fatal = base::Fatal{kPlatformErrorExitCode, cache.string() + ": cannot be created"};
        return outcome;
    }
    ExtractOutcome outcome = InflatePackageTo(package, target, settings);
    // Closed before the time is stamped, so that no later write through this handle moves it.
    target.Close();
    std::error_code error;
    // The inflate result alone does not tell why the platform failed. With less than 1 MiB left
    // the disk is taken to be full and the outcome is fatal; otherwise the partial result is kept
    // and handled below.
    if (!outcome.fatal && outcome.inflateResult == kInflatePlatformError) {
        auto free = base::FreeDiskBytes(cache.parent_path());
        if (free && *free < kCopyBlock) {
            outcome.fatal = base::Fatal{kPlatformErrorExitCode,
                                        base::DescribeFileError(ENOSPC, cache.parent_path())};
        }
    }
    // Up to here only the temporary file has been touched, so after a fatal outcome an earlier
    // cache and its identity are still in place.
    if (outcome.fatal) {
        fs::remove(*temporary, error);
        return outcome;
    }
    // Removed before the cache changes: if the run stops anywhere between here and WriteIdentity,
    // the cache has no identity and the next opening extracts again.
    fs::remove(IdentityFile(cache), error);
    if (outcome.inflateResult != kInflateDone) {
        // What was inflated is loaded as far as it goes, from the temporary file, which the
        // temporary-file list removes at the end of the run: a broken stream leaves no cache.
        fs::remove(cache, error);
        outcome.tableFile = *temporary;
        return outcome;
    }

    // Stamped first, then put in place whole: nobody ever sees a half-written cache. Only a
    // complete inflation gets the identity that makes the cache current for later openings.
    base::SetFileModifiedSeconds(*temporary, packageTime);
    // Renaming keeps the stamped time and replaces an earlier cache in one step.
    fs::rename(*temporary, cache, error);
    if (error) {
        fs::remove(*temporary, error);
        outcome.fatal = base::Fatal{kPlatformErrorExitCode, cache.string() + ": cannot be written"};
        return outcome;
    }
    // A failure here is not an error of this opening: the cache is usable now, and without an
    // identity it is simply extracted again next time.
    WriteIdentity(cache, IdentityOf(package));
    outcome.tableFile = cache;
    return outcome;
}

CacheHold::CacheHold(std::shared_ptr<base::FileLock> lock, fs::path package, fs::path cache,
                     std::optional<int64_t> packageTime)
    : lock_(std::move(lock)),
      package_(std::move(package)),
      cache_(std::move(cache)),
      packageTime_(packageTime) {}

// The body runs before the members are destroyed, so the files are removed while this hold still
// has the lock. The identity goes first, so an interruption cannot leave it beside a missing
// cache.
CacheHold::~CacheHold() {
    if (discard_ && !kept_) {
        std::error_code error;
        fs::remove(IdentityFile(cache_), error);
        fs::remove(cache_, error);
    }
}

void CacheHold::KeepCurrent() {
    kept_ = true;
    // Without a time, as after an incomplete inflation, the hold is marked kept but nothing is
    // stamped.
    if (packageTime_) {
        KeepCacheCurrent(package_, *packageTime_, cache_);
    }
}

base::Expected<PreparedTableFile, base::Fatal> PrepareTableFile(const fs::path& path,
                                                                const PackageSettings& settings) {
    std::string extension = base::FoldAsciiLower(base::SplitPosixPath(path.string()).extension);
    // Any other extension is passed through unchanged, without a lock or a hold and without
    // checking that the file exists.
    if (extension != ".scr" && extension != ".spv") {
        return PreparedTableFile{.code = 0, .tableFile = path};
    }
    auto folder = WorkFolder(settings);
    if (!folder) {
        return base::Unexpected{folder.error()};
    }
    fs::path cache = CacheFileFor(path, *folder);
    if (auto fatal = CheckPackage(path, settings)) {
        return base::Unexpected{*fatal};
    }
    // Read before the extraction, so a package given a new time meanwhile no longer equals the
    // stamp on the cache, and the next opening extracts again. This is also where a package that
    // CheckPackage could not open because it is missing gets its code.
    auto packageTime = base::FileModifiedSeconds(path);
    if (!packageTime) {
        return PreparedTableFile{.code = kPackageMissing};
    }
    auto lock = LockCache(cache);
    if (!lock) {
        return base::Unexpected{base::Fatal{kPlatformErrorExitCode, lock.error()}};
    }
    PreparedTableFile prepared{.code = 0, .tableFile = cache};
    bool whole = true;
    // Looked at only under the lock: another process may have extracted meanwhile.
    if (!CacheMatches(path, packageTime, cache)) {
        ExtractOutcome outcome = ExtractPackage(path, cache, *packageTime, settings);
        if (outcome.fatal) {
            // Returning here destroys the local `lock`, so a failed extraction does not keep other
            // processes waiting.
            return base::Unexpected{*outcome.fatal};
        }
        prepared.extracted = true;
        prepared.tableFile = outcome.tableFile;
        whole = outcome.inflateResult == kInflateDone;
    }
    // An incomplete inflation passes no time, which keeps KeepCurrent from marking anything as
    // current for it. The hold takes over the lock and has to outlive the load that uses the table
    // file.
    prepared.hold = std::make_shared<CacheHold>(std::move(lock).value(), path, cache,
                                                whole ? packageTime : std::optional<int64_t>());
    return prepared;
}

}  // namespace velmora::package
