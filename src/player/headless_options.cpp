/*
 * Turns the text arguments of a headless render into frame lists, display modes, view sizes, times
 * and output names. The list and size parsers cut the text with Split and read the pieces through
 * the strict integer readers, so one bad piece refuses the whole argument with a message quoting
 * the text. FramePathPattern is parsed once and then formats a name for each frame.
 */
#include "player/headless_options.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>

namespace velmora::player {
namespace {

// Empty pieces are kept: "1,,2" gives three parts and an empty text gives one empty part, which
// the number readers then refuse. The parts are views into the text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A whole decimal integer, optionally negative; nothing for anything else.
std::optional<int64_t> ReadInteger(std::string_view text) {
    int64_t value = 0;
    if (text.empty() || text.front() == '+') {
        return std::nullopt;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that isn't a digit, so the end is compared as well;
    // otherwise "12a" would read as 12.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int32_t> ReadFrame(std::string_view text) {
    auto value = ReadInteger(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

// The limit must itself fit in 32 bits, since the value is narrowed after the check.
std::optional<int32_t> ReadPositive(std::string_view text, int64_t limit) {
    auto value = ReadInteger(text);
    if (!value || *value <= 0 || *value > limit) {
        return std::nullopt;
    }
    return static_cast<int32_t>(*value);
}

}  // namespace

base::Expected<std::vector<int32_t>> ParseFrameSpec(std::string_view text) {
    std::set<int32_t> frames;
    for (std::string_view part : Split(text, ',')) {
        // A range's dash is the first one after the first character (which may be a minus).
        size_t dash = part.size() > 1 ? part.find('-', 1) : std::string_view::npos;
        // In "-5--2" the search from index 1 finds the dash at 2, giving -5 and -2. Without a dash
        // the whole part is taken and serves as both ends.
        std::optional<int32_t> first = ReadFrame(part.substr(0, dash));
        std::optional<int32_t> last =
            dash == std::string_view::npos ? first : ReadFrame(part.substr(dash + 1));
        if (!first || !last) {
            return base::Unexpected{"cannot read the frame list \"" + std::string(text) +
                                    "\": expected frames and ranges such as 1,40,100-120"};
        }
        if (*first > *last) {
            return base::Unexpected{"the frame range \"" + std::string(part) + "\" runs backwards"};
        }
        // Checked before the range is expanded, so a huge range costs no memory. The sum is 64-bit
        // because the distance between two 32-bit frames may not fit in 32 bits. For "1-1000000"
        // it is 999999 + 0, which just passes.
        if (static_cast<int64_t>(*last) - *first + frames.size() >= kMaxSelectedFrames) {
            return base::Unexpected{"the frame list \"" + std::string(text) +
                                    "\" selects too many frames"};
        }
        // The 64-bit counter can step past a last frame of INT32_MAX and end the loop.
        for (int64_t f = *first; f <= *last; ++f) {
            frames.insert(static_cast<int32_t>(f));
        }
    }
    return std::vector<int32_t>(frames.begin(), frames.end());
}

base::Expected<std::vector<ModeSize>> ParseModeList(std::string_view text) {
    std::vector<ModeSize> modes;
    for (std::string_view part : Split(text, ',')) {
        std::vector<std::string_view> numbers = Split(part, 'x');
        std::optional<int32_t> w, h, b;
        // With any other count of numbers, as in "800x600", the three values stay empty and the
        // mode is refused below.
        if (numbers.size() == 3) {
            w = ReadPositive(numbers[0], 65535);
            h = ReadPositive(numbers[1], 65535);
            b = ReadPositive(numbers[2], 64);
        }
        if (!w || !h || !b) {
            return base::Unexpected{"cannot read the display mode \"" + std::string(part) +
                                    "\": expected WIDTHxHEIGHTxBITS such as 800x600x16"};
        }
        modes.push_back({*w, *h, *b});
    }
    return modes;
}

std::vector<ModeSize> DefaultModeList() {
    std::vector<ModeSize> modes;
    const std::pair<int32_t, int32_t> sizes[] = {{640, 480},  {800, 600},   {1024, 768},
                                                 {1280, 720}, {1280, 1024}, {1920, 1080}};
    for (auto [w, h] : sizes) {
        for (int32_t bits : {16, 24, 32}) {
            modes.push_back({w, h, bits});
        }
    }
    return modes;
}

base::Expected<ModeSize> ParseViewSize(std::string_view text) {
    std::vector<std::string_view> numbers = Split(text, 'x');
    std::optional<int32_t> w, h;
    if (numbers.size() == 2) {
        w = ReadPositive(numbers[0], 16384);
        h = ReadPositive(numbers[1], 16384);
    }
    if (!w || !h) {
        return base::Unexpected{"cannot read the view size \"" + std::string(text) +
                                "\": expected WIDTHxHEIGHT such as 1280x1024"};
    }
    // A view has no depth of its own, so the bits are left at 0.
    return ModeSize{*w, *h, 0};
}

base::Expected<std::time_t> ParseIsoTime(std::string_view text) {
    auto fail = [&]() -> base::Expected<std::time_t> {
        return base::Unexpected{"cannot read the time \"" + std::string(text) +
                                "\": expected YYYY-MM-DDTHH:MM[:SS] with an optional Z or +HH:MM"};
    };
    // Reads exactly n digits at a fixed position, and gives nothing when the text is too short or
    // holds a sign or space there.
    auto digits = [&](size_t at, size_t n) -> std::optional<int> {
        if (at + n > text.size()) {
            return std::nullopt;
        }
        int value = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    auto yy = digits(0, 4), mo = digits(5, 2), dd = digits(8, 2);
    auto hh = digits(11, 2), mi = digits(14, 2);
    // The order matters: once the minutes at 14 and 15 have been read, the text has at least 16
    // characters and the separators can be indexed.
    if (!yy || !mo || !dd || !hh || !mi || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':') {
        return fail();
    }
    size_t at = 16;
    int second = 0;
    if (at < text.size() && text[at] == ':') {
        auto s = digits(at + 1, 2);
        if (!s) {
            return fail();
        }
        second = *s;
        at += 3;
    }
    // Second 60 is let through, as leap seconds are written that way.
    if (*mo < 1 || *mo > 12 || *dd < 1 || *dd > 31 || *hh > 23 || *mi > 59 || second > 60) {
        return fail();
    }
    std::tm tm{};
    tm.tm_year = *yy - 1900;
    tm.tm_mon = *mo - 1;
    tm.tm_mday = *dd;
    tm.tm_hour = *hh;
    tm.tm_min = *mi;
    tm.tm_sec = second;
    if (at == text.size()) {
        // A negative value lets mktime decide whether daylight saving time applies on that date.
        tm.tm_isdst = -1;
        std::time_t local = std::mktime(&tm);
        if (local == static_cast<std::time_t>(-1)) {
            return fail();
        }
        return local;
    }
    int offsetSeconds = 0;
    if (text.substr(at) != "Z") {
        char sign = text[at];
        auto oh = digits(at + 1, 2);
        // The colon is optional: the minutes start four characters after the sign's position in
        // "+09:00" and three in "-0500". They must end the text, so trailing characters are
        // refused.
        size_t mAt = at + 3 < text.size() && text[at + 3] == ':' ? at + 4 : at + 3;
        auto om = digits(mAt, 2);
        if ((sign != '+' && sign != '-') || !oh || !om || mAt + 2 != text.size() || *oh > 23 ||
            *om > 59) {
            return fail();
        }
        // An offset east of UTC is positive and is subtracted at the end: 12:34 at +09:00 loses
        // 32400 seconds and becomes 03:34 UTC.
        offsetSeconds = (*oh * 3600 + *om * 60) * (sign == '-' ? -1 : 1);
    }
    using namespace std::chrono;
    auto date = year_month_day{year{*yy}, month{static_cast<unsigned>(*mo)},
                               day{static_cast<unsigned>(*dd)}};
    // Catches days the simple range check lets through, such as 30 February.
    if (!date.ok()) {
        return fail();
    }
    auto utc = sys_days{date} + hours{*hh} + minutes{*mi} + seconds{second};
    return system_clock::to_time_t(time_point_cast<system_clock::duration>(utc)) - offsetSeconds;
}

base::Expected<FramePathPattern> FramePathPattern::Parse(std::string_view text) {
    FramePathPattern pattern;
    // Literal text goes to the prefix until the number is met, then to the suffix.
    std::string* part = &pattern.prefix_;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *part += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool zero = false, left = false;
        while (j < text.size() && (text[j] == '0' || text[j] == '-')) {
            (text[j] == '0' ? zero : left) = true;
            ++j;
        }
        int width = 0;
        // Stopping once the width reaches 100 keeps it from overflowing on a long run of digits;
        // 99 is the widest accepted.
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && width < 100) {
            width = width * 10 + (text[j] - '0');
            ++j;
        }
        if (j >= text.size() || text[j] != 'd' || pattern.hasNumber_ || width >= 100) {
            return base::Unexpected{
                "the output pattern \"" + std::string(text) +
                "\" may hold one frame number such as %04d, and %% for a percent sign"};
        }
        pattern.hasNumber_ = true;
        // Left alignment beats zero padding, as in printf, so "%-05d" pads with spaces on the
        // right.
        pattern.zeroPad_ = zero && !left;
        pattern.leftAlign_ = left;
        pattern.width_ = width;
        part = &pattern.suffix_;
        // Leaves the index on the "d", which the loop's own increment then skips.
        i = j;
    }
    return pattern;
}

std::string FramePathPattern::Format(int32_t frame) const {
    if (!hasNumber_) {
        return prefix_ + suffix_;
    }
    // Widened before negating, because the magnitude of INT32_MIN doesn't fit in 32 bits.
    std::string digits = std::to_string(frame < 0 ? -static_cast<int64_t>(frame) : frame);
    std::string sign = frame < 0 ? "-" : "";
    std::string number = sign + digits;
    if (static_cast<int>(number.size()) < width_) {
        size_t pad = static_cast<size_t>(width_) - number.size();
        if (leftAlign_) {
            number += std::string(pad, ' ');
        } else if (zeroPad_) {
            // Zeros go between sign and digits: frame -7 with "%04d" has two characters, gets two
            // zeros and becomes "-007".
            number = sign + std::string(pad, '0') + digits;
        } else {
            number = std::string(pad, ' ') + number;
        }
    }
    return prefix_ + number + suffix_;
}

}  // namespace velmora::player
