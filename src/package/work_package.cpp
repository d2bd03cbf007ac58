#include "package/work_package.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "base/file_time.h"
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
    return int64_t{ReadU32(trailer)};
}

bool DoubledMarkerAt(RandomAccessFile& file, int64_t offset) {
    uint8_t markers[2 * kMarkerLength];
    return file.ReadAt(offset, markers, sizeof markers) == sizeof markers && IsMarker(markers) &&
           IsMarker(markers + kMarkerLength);
}

// Searches from the start for a marker directly followed by a second one.
bool HasDoubledMarker(RandomAccessFile& file, int64_t length) {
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
            if (DoubledMarkerAt(file, start + (at - block.begin()))) {
                return true;
            }
            at += kMarkerLength + 1;
        }
    }
    return false;
}

// The package a cache was made from: its full path (made absolute, not resolved, so that the
// check stays a few look-ups) and its size. The time is the cache file's own.
std::string IdentityOf(const fs::path& package) {
    std::error_code error;
    fs::path full = fs::absolute(package, error).lexically_normal();
    uintmax_t size = fs::file_size(package, error);
    return "size " + std::to_string(error ? 0 : size) + "\npath " + full.string() + "\n";
}

fs::path IdentityFile(const fs::path& cache) {
    return fs::path(cache.string() + ".src");
}

std::string ReadSmallFile(const fs::path& path) {
    RandomAccessFile file;
    char buffer[4096];
    int64_t n =
        file.Open(path, RandomAccessFile::Mode::Read) ? file.ReadAt(0, buffer, sizeof buffer) : 0;
    return std::string(buffer, static_cast<size_t>(std::max<int64_t>(n, 0)));
}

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

std::variant<fs::path, base::Fatal> WorkFolder(const PackageSettings& settings) {
    auto folder = settings.workFolder.empty() ? base::PrivateWorkFolder()
                                              : base::EnsurePrivateFolder(settings.workFolder);
    if (auto* error = std::get_if<base::WorkFolderError>(&folder)) {
        return base::Fatal{kPlatformErrorExitCode, error->message};
    }
    return std::get<fs::path>(folder);
}

}  // namespace

std::string CorruptPackageMessage(const fs::path& programPath) {
    return programPath.string() + "\n         のプログラムは壊れています。";
}

fs::path CacheFileFor(const fs::path& package, const fs::path& workFolder) {
    base::PathParts parts = base::SplitPosixPath(package.string());
    std::string extension = base::FoldAsciiLower(parts.extension);
    return workFolder / (parts.baseName + (extension == ".scr" ? ".ddh" : ".pdh"));
}

bool IsCacheCurrent(const fs::path& package, const fs::path& cache) {
    return CacheMatches(package, base::FileModifiedSeconds(package), cache);
}

void KeepCacheCurrent(const fs::path& package, int64_t packageTime, const fs::path& cache) {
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
    if (!offset || !DoubledMarkerAt(file, *offset) ||
        *offset + static_cast<int64_t>(kPackageHeaderLength + kTrailerLength) > length) {
        outcome.fatal = Corrupt(settings);
        return outcome;
    }
    int64_t payload = *offset + static_cast<int64_t>(kPackageHeaderLength);
    int64_t payloadLength = length - payload - static_cast<int64_t>(kTrailerLength);
    InflateOptions options{settings.threads};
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
    target.Close();
    std::error_code error;
    if (outcome.fatal) {
        fs::remove(*temporary, error);
        return outcome;
    }

    // Stamped first, then put in place whole: nobody ever sees a half-written cache. Only a
    // complete inflation gets the identity that makes the cache current for later openings.
    fs::remove(IdentityFile(cache), error);
    base::SetFileModifiedSeconds(*temporary, packageTime);
    fs::rename(*temporary, cache, error);
    if (error) {
        fs::remove(*temporary, error);
        outcome.fatal = base::Fatal{kPlatformErrorExitCode, cache.string() + ": cannot be written"};
        return outcome;
    }
    if (outcome.inflateResult == kInflateDone) {
        WriteIdentity(cache, IdentityOf(package));
    }
    return outcome;
}

std::variant<PreparedTableFile, base::Fatal> PrepareTableFile(const fs::path& path,
                                                              const PackageSettings& settings) {
    std::string extension = base::FoldAsciiLower(base::SplitPosixPath(path.string()).extension);
    if (extension != ".scr" && extension != ".spv") {
        return PreparedTableFile{0, path};
    }
    auto folder = WorkFolder(settings);
    if (auto* fatal = std::get_if<base::Fatal>(&folder)) {
        return *fatal;
    }
    fs::path cache = CacheFileFor(path, std::get<fs::path>(folder));
    if (auto fatal = CheckPackage(path, settings)) {
        return *fatal;
    }
    auto packageTime = base::FileModifiedSeconds(path);
    if (!packageTime) {
        return PreparedTableFile{kPackageMissing, {}};
    }
    if (!CacheMatches(path, packageTime, cache)) {
        ExtractOutcome outcome = ExtractPackage(path, cache, *packageTime, settings);
        if (outcome.fatal) {
            return *outcome.fatal;
        }
    }
    return PreparedTableFile{0, cache};
}

}  // namespace velmora::package
