#include "base/c_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmora::base {
namespace {

size_t SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCBlank(text[i])) ++i;
    return i;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

}  // namespace

int64_t StrToL(std::string_view text, int base, size_t* consumed) {
    if (consumed) *consumed = 0;
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    auto hexPrefix = [&](size_t at) {
        return at + 2 < text.size() && text[at] == '0' &&
               (text[at + 1] == 'x' || text[at + 1] == 'X') && DigitValue(text[at + 2]) < 16;
    };
    if (base == 0) {
        if (hexPrefix(i)) {
            base = 16;
            i += 2;
        } else if (i < text.size() && text[i] == '0') {
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && hexPrefix(i)) {
        i += 2;
    }
    if (base < 2 || base > 36) return 0;
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    bool overflow = false;
    size_t start = i;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (digit >= base) break;
        if (value > (limit - digit) / base) {
            overflow = true;
        } else {
            value = value * base + digit;
        }
    }
    if (i == start) return 0;
    if (consumed) *consumed = i;
    if (overflow) value = limit;
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

int64_t AtoL(std::string_view text) { return StrToL(text, 10); }

int32_t AtoI(std::string_view text) {
    int64_t value = StrToL(text, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double AtoF(std::string_view text, size_t* consumed) {
    if (consumed) *consumed = 0;
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // from_chars takes neither blanks nor a '+', and never looks at the locale.
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                     std::chars_format::general);
    if (end == text.data() + i) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // Like strtod: overflow gives HUGE_VAL, underflow a value near 0.
        bool tiny = false;
        for (const char* p = text.data() + i; p < end; ++p) {
            if (*p == 'e' || *p == 'E') {
                tiny = p + 1 < end && p[1] == '-';
                break;
            }
        }
        value = tiny ? 0.0 : HUGE_VAL;
    }
    if (consumed) *consumed = end - text.data();
    return negative ? -value : value;
}

}  // namespace velmora::base
