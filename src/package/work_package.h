#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/expected.h"
#include "base/fatal.h"
#include "base/file_lock.h"
#include "package/random_access_file.h"

namespace velmora::package {

// A package (.scr or .spv): anything (the screen-saver program of a .scr), the 66-byte marker
// twice, 17 reserved bytes, the payload (one CompressedStream), the marker's offset as 32 bits
// and "END". The Work is inflated into a cache file in the private work folder and reused while
// the package is unchanged.
inline constexpr int kPackageMissing = 18;
inline constexpr int kCorruptPackageExitCode = -7;
inline constexpr int kPlatformErrorExitCode = 2;
inline constexpr size_t kMarkerLength = 66;
inline constexpr size_t kPackageHeaderLength = 2 * kMarkerLength + 17;  // then the payload
inline constexpr size_t kTrailerLength = 7;

struct PackageSettings {
    // The running program, named in the corrupt-package message.
    std::filesystem::path programPath{};
    // Where caches and staging files go; empty: base::PrivateWorkFolder().
    std::filesystem::path workFolder{};
    // Inflation threads (0: one per core).
    unsigned threads = 0;
    // Copy the payload to a staging file first instead of inflating it in place (the cache comes
    // out the same either way).
    bool staging = false;
    // The largest table file a package may inflate to; 0: the default memory budget of a Work
    // (base::MemoryBudget::DefaultLimit), since a Work cannot hold more content than that.
    uint64_t maxTableFileBytes = 0;
};

// One process's hold on a package's cache, from its preparation to the end of the load that
// writes into it (renumbered IDs, deletions, the display-mode text). It keeps the cache's lock, so
// that processes opening one package at once take turns: one extracts, the others wait and then
// find the cache current, and no load reads a cache another is writing. Holds within one process
// share the lock.
class CacheHold {
  public:
    CacheHold(std::shared_ptr<base::FileLock> lock, std::filesystem::path package,
              std::filesystem::path cache, std::optional<int64_t> packageTime);
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;
    ~CacheHold();

    // The Work loaded: the cache is kept current with the load's changes (KeepCacheCurrent).
    void KeepCurrent();
    // Unless KeepCurrent is reached, the cache goes with the hold: a Work whose load failed
    // leaves no cache of its size behind.
    void DiscardUnlessKept() { discard_ = true; }

  private:
    std::shared_ptr<base::FileLock> lock_;
    std::filesystem::path package_;
    std::filesystem::path cache_;
    std::optional<int64_t> packageTime_;  // when the cache is whole and current
    bool kept_ = false;
    bool discard_ = false;
};

struct PreparedTableFile {
    int code = 0;  // 0, or kPackageMissing
    std::filesystem::path tableFile{};
    bool extracted = false;  // the package was inflated by this preparation
    // For a .scr or .spv: the cache's lock, held until the load that uses it ends.
    std::shared_ptr<CacheHold> hold{};
};

// The table file to open for a Work: a .sav as it is; for a .scr or .spv the current cache, after
// extracting the package when the cache is missing, older or another package's. A corrupt
// package (exit code -7) or an unusable work folder (exit code 2) is fatal.
base::Expected<PreparedTableFile, base::Fatal> PrepareTableFile(const std::filesystem::path& path,
                                                                const PackageSettings& settings);

// The marker check of every opening. A package that cannot be opened passes (the caller finds it
// missing next).
std::optional<base::Fatal> CheckPackage(const std::filesystem::path& path,
                                        const PackageSettings& settings);

struct ExtractOutcome {
    std::optional<base::Fatal> fatal;
    int inflateResult = 0;  // of InflateStream; not 0: `tableFile` holds what was inflated
    // The cache, or after a failed inflation the temporary file with what was inflated (listed
    // in the temporary-file list, so it goes at the end of the run and never passes as a cache).
    std::filesystem::path tableFile;
};
// Inflates the package into `cache` (written under a temporary name, stamped with
// `packageTime`, then renamed into place) and records the package's identity beside it. The
// caller holds the cache's lock. A full disk is a platform error that says so.
ExtractOutcome ExtractPackage(const std::filesystem::path& package,
                              const std::filesystem::path& cache, int64_t packageTime,
                              const PackageSettings& settings);

// Checks the trailer and markers of `package` and inflates its payload into `target` (open and
// empty): the step of ExtractPackage without the cache, for tools.
ExtractOutcome InflatePackageTo(const std::filesystem::path& package, RandomAccessFile& target,
                                const PackageSettings& settings);

// The cache file of a package: the work folder, the package's base name, ".ddh" for a .scr and
// ".pdh" for a .spv. Beside it, "<cache>.src" names the package it was made from.
std::filesystem::path CacheFileFor(const std::filesystem::path& package,
                                   const std::filesystem::path& workFolder);
// True when `cache` exists, has the package's modification time and was made from this package
// (same full path and size).
bool IsCacheCurrent(const std::filesystem::path& package, const std::filesystem::path& cache);
// A load writes its changes (renumbered IDs, deleted records, the display mode text) into the
// cache, and writing moves the cache's modification time. Stamping it again with the package's
// time keeps those changes for the next open instead of extracting again; nothing is stamped
// when the package changed since `packageTime` or the cache was not made from it.
void KeepCacheCurrent(const std::filesystem::path& package, int64_t packageTime,
                      const std::filesystem::path& cache);

// The corrupt-package message (UTF-8) naming the running program.
std::string CorruptPackageMessage(const std::filesystem::path& programPath);

}  // namespace velmora::package
