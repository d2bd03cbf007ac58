#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/fatal.h"

namespace velmora::render {

// Codes of the full-screen display, with the values the display errors have always had, so
// that the log keeps reading the same.
namespace display_error {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNotInitialized = static_cast<std::int32_t>(0x800401F0u);
inline constexpr std::int32_t kOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);
inline constexpr std::int32_t kInvalidParams = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kInvalidObject = static_cast<std::int32_t>(0x88760000u + 130);
inline constexpr std::int32_t kInvalidMode = static_cast<std::int32_t>(0x88760000u + 120);
inline constexpr std::int32_t kNoExclusiveMode = static_cast<std::int32_t>(0x88760000u + 225);
inline constexpr std::int32_t kPrimaryAlreadyExists = static_cast<std::int32_t>(0x88760000u + 564);
inline constexpr std::int32_t kExclusiveModeAlreadySet =
    static_cast<std::int32_t>(0x88760000u + 581);
inline constexpr std::int32_t kUnsupportedMode = static_cast<std::int32_t>(0x88760000u + 590);
// CDisplay's own results.
inline constexpr std::int32_t kNoPrimary = 67;
inline constexpr std::int32_t kNoBackBuffer = 68;
}  // namespace display_error

// The text of a display code (UTF-8): the code's name or its fixed text, or
// "$%04x  未定義のエラーです！" for a code the table does not know.
std::string DisplayErrorText(std::int32_t code);
// Number of codes the table knows.
std::size_t DisplayErrorCount();

inline constexpr const char* kDisplayErrorLog = "DirectXErrSearch.txt";

// Appends "ＤｉｒｅｃｔＸエラー:<text>\n" to the log (created when missing; a log that cannot be
// opened is skipped). Every code but 0 ends the application: the Fatal for the front end.
std::optional<base::Fatal> ReportDisplayError(std::int32_t code,
                                              const std::filesystem::path& log = kDisplayErrorLog);

}  // namespace velmora::render
