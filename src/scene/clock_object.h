#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scene/text_object.h"

namespace velmora::scene {

// A text object showing the local date and time in one of eight formats, re-rendered when the
// second changes.
class CClockObject : public CTextObject {
  public:
    static constexpr int32_t kFormatCount = 8;

    // A format outside 0 ... 7 (also a negative one) is refused with 5.
    int32_t LoadClock(const uint8_t* data, size_t size, bool autoBack);
    // Renders `now` (seconds since 1970, shown as local time) unless it is the time last shown.
    // True when it rendered.
    bool Refresh(int64_t now);

    // The text that fixes the bitmap's size, and the strftime format shown at each refresh.
    static std::string_view TemplateText(int32_t format);
    static std::string_view FormatText(int32_t format);
    // The format applied to a time (cp932).
    static std::string FormatTime(int32_t format, int64_t now);

    int32_t clockFormat = 0;
    int64_t lastTime = -1;
};

}  // namespace velmora::scene
