// The version strings of an executable (the test whether a .scr is a screen saver of the
// authoring tool), read from arbitrary file bytes.

#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "package/pe_version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace p = velmora::package;
    const std::filesystem::path program = velmora::fuzz::ScratchFolder() / "program.scr";
    if (!velmora::fuzz::WriteScratchFile(program, {data, size})) {
        return 0;
    }
    const auto strings = p::ReadVersionStrings(program);
    p::ReadVersionStrings(program, "040904b0");
    const bool isPackage = p::IsWorkPackage(program);
    // The package test is exactly the two strings' test.
    const bool expected = strings && strings->productName == p::kScreenSaverProductName &&
                          (strings->fileDescription == p::kProjectDescription ||
                           strings->fileDescription == p::kScreenSaverDescription);
    if (isPackage != expected) {
        velmora::fuzz::CheckFailed("the package test disagrees with the two strings");
    }
    return 0;
}
