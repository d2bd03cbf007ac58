// The package container on arbitrary package bytes: the marker check, the table file prepared
// from it (extraction into the cache, in place or through a staging file, on one or more
// threads), and a second opening that reuses the cache.
//
// Input: one control byte (bit 0: .scr instead of .spv, bit 1: staging file, bit 2: two
// threads), then the package's bytes. Checks: the package itself is never written; a fatal
// marker check makes the preparation fatal too; a second opening gives the same table file
// (the same cache when the first inflation was whole).

#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "package/work_package.h"
#include "package/work_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace p = velmora::package;
    namespace fs = std::filesystem;
    velmora::fuzz::FuzzInput input(data, size);
    const uint8_t control = input.TakeByte();
    const auto bytes = input.Rest();

    const fs::path& scratch = velmora::fuzz::ScratchFolder();
    const fs::path cacheFolder = scratch / "cache";
    std::error_code error;
    fs::remove_all(cacheFolder, error);  // every input starts without a cache
    fs::create_directories(cacheFolder, error);
    const fs::path package = scratch / ((control & 1) ? "work.scr" : "work.spv");
    if (!velmora::fuzz::WriteScratchFile(package, bytes)) {
        return 0;
    }
    p::PackageSettings settings;
    settings.programPath = "/usr/bin/velmora";
    settings.workFolder = cacheFolder;
    settings.staging = (control & 2) != 0;
    settings.threads = (control & 4) ? 2 : 1;

    const bool checkFatal = p::CheckPackage(package, settings).has_value();
    const auto prepared = p::PrepareTableFile(package, settings);
    const p::PreparedTableFile* table = prepared ? &*prepared : nullptr;
    if (checkFatal && table) {
        velmora::fuzz::CheckFailed("a package that fails the check is never used");
    }
    const auto after = p::ReadFileBytes(package);
    if (!after || !std::equal(after->begin(), after->end(), bytes.begin(), bytes.end())) {
        velmora::fuzz::CheckFailed("the user's package is only read");
    }
    if (!table || table->code != 0) {
        return 0;
    }
    // Extracting again (when the first one was incomplete, into a temporary file of its own)
    // gives the same bytes; reusing a current cache obviously too, under the cache's name.
    const auto first = p::ReadFileBytes(table->tableFile);
    const bool whole = table->tableFile == p::CacheFileFor(package, cacheFolder);
    const auto again = p::PrepareTableFile(package, settings);
    const p::PreparedTableFile* second = again ? &*again : nullptr;
    if (!second || (whole && second->tableFile != table->tableFile) ||
        p::ReadFileBytes(second->tableFile) != first) {
        velmora::fuzz::CheckFailed("opening the package again gives another table file");
    }
    return 0;
}
