/*
 * Hands out a fuzz input piece by piece by moving the front of one span, so the order of calls
 * decides which bytes each value gets. The pieces are views into the caller's buffer and must not
 * outlive it. Scratch files are separate from this: the folder is made once per process and its
 * path stays fixed afterwards.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace velmora::fuzz {

uint8_t FuzzInput::TakeByte() {
    if (bytes_.empty()) {
        return 0;
    }
    const uint8_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
}

uint16_t FuzzInput::TakeUint16() {
    // Taken in its own statement because the operands of | have no fixed evaluation order; bytes
    // 34 12 give 0x1234.
    const uint16_t low = TakeByte();
    return static_cast<uint16_t>(low | (TakeByte() << 8));
}

int32_t FuzzInput::TakeInt32() {
    uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<uint32_t>(TakeByte()) << shift;
    }
    return static_cast<int32_t>(value);
}

int32_t FuzzInput::TakeInRange(int32_t low, int32_t high) {
    // Counted in 64 bits, since the full int32_t range holds 2^32 values. With low -2 and high 3
    // the span is 6, so a raw 10 gives 4 and the result is 2.
    const uint64_t span = static_cast<uint64_t>(int64_t{high} - low) + 1;
    const uint64_t value = static_cast<uint32_t>(TakeInt32()) % span;
    return static_cast<int32_t>(int64_t{low} + static_cast<int64_t>(value));
}

std::span<const uint8_t> FuzzInput::TakeBytes(size_t count) {
    const size_t taken = std::min(count, bytes_.size());
    const auto piece = bytes_.first(taken);
    bytes_ = bytes_.subspan(taken);
    return piece;
}

std::span<const uint8_t> FuzzInput::TakePart() {
    // Written as i + 1 so that an empty input doesn't wrap size() - 1; a lone 0xff at the end
    // stays in the piece.
    for (size_t i = 0; i + 1 < bytes_.size(); ++i) {
        if (bytes_[i] == 0xff && bytes_[i + 1] == 0xfe) {
            const auto piece = bytes_.first(i);
            bytes_ = bytes_.subspan(i + 2);
            return piece;
        }
    }
    return Rest();
}

std::span<const uint8_t> FuzzInput::Rest() {
    const auto piece = bytes_;
    bytes_ = {};
    return piece;
}

void CheckFailed(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

namespace {

std::filesystem::path MakeScratchFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    std::string pattern = (base / "velmora-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so from here on it holds the real folder
    // name.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();  // a fuzz run without its folder would test nothing
    }
    setenv("VELMORA_WORK_DIR", pattern.c_str(), 1);
    return pattern;
}

void RemoveScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(ScratchFolder(), error);
}

}  // namespace

const std::filesystem::path& ScratchFolder() {
    // Never destroyed: the removal at exit still needs it.
    static const std::filesystem::path* folder = [] {
        auto* made = new std::filesystem::path(MakeScratchFolder());
        // abort runs no exit handlers, so the folder stays on disk after CheckFailed.
        std::atexit(RemoveScratchFolder);
        return made;
    }();
    return *folder;
}

bool WriteScratchFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

}  // namespace velmora::fuzz
