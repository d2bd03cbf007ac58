#pragma once

// Small helpers shared by the fuzz targets: splitting one input into the pieces a target needs,
// and a private scratch folder for targets that must work on files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::fuzz {

// Takes pieces from the front of a fuzz input. Past the end every piece reads as zero or empty,
// so a short input still drives the target.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : bytes_(data, size) {}

    uint8_t TakeByte();
    uint16_t TakeUint16();
    int32_t TakeInt32();
    // An integer in [low, high] (high >= low).
    int32_t TakeInRange(int32_t low, int32_t high);
    // Up to `count` bytes.
    std::span<const uint8_t> TakeBytes(size_t count);
    // The bytes up to the next "\xff\xfe" separator (or the end); the separator is skipped.
    // Lets a target split its input into parts whose lengths mutate freely.
    std::span<const uint8_t> TakePart();
    std::span<const uint8_t> Rest();
    bool Empty() const { return bytes_.empty(); }

  private:
    std::span<const uint8_t> bytes_;
};

inline std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A broken promise of the code under test: says which and aborts, so the fuzzer keeps the input.
[[noreturn]] void CheckFailed(const char* what);

// A folder of this process only (mode 0700, made on first use, removed at exit). Also makes it
// the private work folder (VELMORA_WORK_DIR), so caches and temporary copies land there.
const std::filesystem::path& ScratchFolder();

// Writes `bytes` to `path` (replacing it); false when that fails.
bool WriteScratchFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace velmora::fuzz
