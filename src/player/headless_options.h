#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace velmora::player {

// The arguments of a headless render, read from text. Each parser gives the value, or the one-line
// reason it cannot read the text.

// "1,40,100-120": frames and inclusive ranges, any order; the result ascends without repeats.
// At most kMaxSelectedFrames frames may be selected.
inline constexpr std::size_t kMaxSelectedFrames = 1000000;
base::Expected<std::vector<int32_t>> ParseFrameSpec(std::string_view text);

// "640x480x16,800x600x32": the modes of a virtual display.
struct ModeSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    bool operator==(const ModeSize&) const = default;
};
base::Expected<std::vector<ModeSize>> ParseModeList(std::string_view text);
// 640x480, 800x600, 1024x768, 1280x720, 1280x1024, 1920x1080, each at 16, 24 and 32 bits.
std::vector<ModeSize> DefaultModeList();

// "WxH" (a view size).
base::Expected<ModeSize> ParseViewSize(std::string_view text);

// "2024-05-01T12:34:56" in local time, or with "Z" or "+09:00" / "-0500" for a fixed offset;
// seconds may be left out, and a space may stand for the "T".
base::Expected<std::time_t> ParseIsoTime(std::string_view text);

// A file name pattern with at most one frame-number conversion, printf style: "%d", "%04d",
// "%4d", "%-5d"; "%%" stands for "%". Only these are accepted, so a pattern can never make the
// formatting read anything but the frame number.
class FramePathPattern {
  public:
    static base::Expected<FramePathPattern> Parse(std::string_view text);
    bool HasFrameNumber() const { return hasNumber_; }
    std::string Format(int32_t frame) const;

  private:
    std::string prefix_, suffix_;
    bool hasNumber_ = false;
    bool zeroPad_ = false;
    bool leftAlign_ = false;
    int width_ = 0;
};

}  // namespace velmora::player
