/*
 * Shows the time as text by pairing each clock format with a fixed sample text and a strftime
 * pattern. LoadClock reads the format and font from a data block and hands the sample text to
 * SetFont. Refresh then formats the current time and renders it, skipping a time already shown.
 * LoadClock has to succeed first, since it supplies the font and the format.
 */
#include "scene/clock_object.h"

#include <ctime>

namespace velmora::scene {
namespace {

// Both texts of a pair must have the same shape, with as many digits in the sample as the
// conversion prints: "0000" for %Y, "00" for %H.
struct ClockFormat {
    std::string_view templateText;
    std::string_view format;
};

// cp932 texts of the eight formats.
constexpr ClockFormat kFormats[CClockObject::kFormatCount] = {
    {"00:00:00", "%H:%M:%S"},  // %H:%M:%S
    {"00\x8E\x9E"
     "00\x95\xAA"
     "00\x95"
     "b",
     "%H\x8E\x9E%M\x95\xAA%S\x95"
     "b"},                                                             // %H時%M分%S秒
    {"0000/00/00/00:00:00", "%Y/%m/%d/%H:%M:%S"},                      // %Y/%m/%d/%H:%M:%S
    {"0000/00/00\x0D\x0A   00:00:00", "%Y/%m/%d\x0D\x0A   %H:%M:%S"},  // %Y/%m/%d\r\n   %H:%M:%S
    {"0000\x94N00\x8C\x8E"
     "00\x93\xFA"
     "00\x8E\x9E"
     "00\x95\xAA"
     "00\x95"
     "b",
     "%Y\x94N%m\x8C\x8E%d\x93\xFA%H\x8E\x9E%M\x95\xAA%S\x95"
     "b"},  // %Y年%m月%d日%H時%M分%S秒
    {"0000\x94N00\x8C\x8E"
     "00\x93\xFA\x0D\x0A  00\x8E\x9E"
     "00\x95\xAA"
     "00\x95"
     "b",
     "%Y\x94N%m\x8C\x8E%d\x93\xFA\x0D\x0A  %H\x8E\x9E%M\x95\xAA%S\x95"
     "b"},                       // %Y年%m月%d日\r\n  %H時%M分%S秒
    {"0000/00/00", "%Y/%m/%d"},  // %Y/%m/%d
    {"0000\x94N00\x8C\x8E"
     "00\x93\xFA",
     "%Y\x94N%m\x8C\x8E%d\x93\xFA"},  // %Y年%m月%d日
};

}  // namespace

// An index outside the table gives an empty view, which FormatTime relies on in FormatText to
// return an empty string.
std::string_view CClockObject::TemplateText(int32_t format) {
    return format >= 0 && format < kFormatCount ? kFormats[format].templateText
                                                : std::string_view{};
}

std::string_view CClockObject::FormatText(int32_t format) {
    return format >= 0 && format < kFormatCount ? kFormats[format].format : std::string_view{};
}

std::string CClockObject::FormatTime(int32_t format, int64_t now) {
    std::string pattern(FormatText(format));
    if (pattern.empty())
        return {};
    std::time_t seconds = static_cast<std::time_t>(now);
    // Zeroed so that strftime still reads defined values if localtime returns null.
    std::tm local{};
    // Single-threaded scene: the shared buffer of localtime is copied at once.
    if (const std::tm* converted = std::localtime(&seconds))
        local = *converted;
    // Each conversion is formatted on its own and the cp932 bytes between them are copied as
    // they are: a C library may read the whole pattern as UTF-8 (the WebAssembly one does).
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A '%' with nothing after it is copied as an ordinary character, so the read of the next
        // one below stays inside the pattern.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            text += pattern[i];
            continue;
        }
        // The increment also consumes the conversion letter. At 09:05, "%H:%M" is built as "09",
        // ":" and "05".
        const char conversion[3] = {'%', pattern[++i], '\0'};
        char buffer[64];
        text.append(buffer, std::strftime(buffer, sizeof buffer, conversion, &local));
    }
    return text;
}

// The 32-bit format number follows the header, and it is checked before any member changes, so a
// refused block leaves the clock as it was.
int32_t CClockObject::LoadClock(const uint8_t* data, size_t size, bool autoBack) {
    if (!data || size < kHeaderSize + 4)
        return text_result::kNoFont;
    const uint8_t* f = data + kHeaderSize;
    const auto format = static_cast<int32_t>(uint32_t{f[0]} | uint32_t{f[1]} << 8 |
                                             uint32_t{f[2]} << 16 | uint32_t{f[3]} << 24);
    if (format < 0 || format >= kFormatCount)
        return text_result::kBadFormat;
    clockFormat = format;
    // Forgets the time last shown, so the next Refresh renders in the new format even within the
    // same second.
    lastTime = -1;
    return SetFont(TemplateText(format), package::DecodeLogFont({data, package::kLogFontSize}),
                   uint32_t{data[60]} | uint32_t{data[61]} << 8 | uint32_t{data[62]} << 16,
                   uint32_t{data[64]} | uint32_t{data[65]} << 8 | uint32_t{data[66]} << 16,
                   autoBack);
}

bool CClockObject::Refresh(int64_t now) {
    if (now == lastTime)
        return false;
    RenderText(FormatTime(clockFormat, now), false);
    lastTime = now;
    return true;
}

}  // namespace velmora::scene
