#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "package/table_file_format.h"

namespace velmora::package {

// The 60-byte font description stored at the start of text and clock data: five 32-bit integers
// (height, width, escapement, orientation, weight), eight bytes (italic, underline, strike-out,
// character set, output precision, clip precision, quality, pitch and family) and a 32-byte
// zero-terminated cp932 face name.
struct LogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 128;  // the Japanese character set
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName{};  // at most 31 bytes are stored
};
inline constexpr size_t kLogFontSize = 60;

std::array<uint8_t, kLogFontSize> EncodeLogFont(const LogFont& font);
// Reads the first 60 bytes of `data`; nothing is read from a shorter span (defaults then).
LogFont DecodeLogFont(std::span<const uint8_t> data);

}  // namespace velmora::package
