// The code page 932 conversions of the web build, from tables made of the desktop C library's own
// converter (web/tools/cp932_table.cpp), with the desktop's rules for what does not convert: one
// U+FFFD per byte that starts no sequence, '?' per character that has no CP932 form.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/cp932.h"
#include "base/utf8.h"

namespace velmora::base {
namespace {

#include "cp932_table.inc"

// Binary search, so kEncode must be sorted by its first column, the code point. The second column
// holds the CP932 bytes as one number.
void AppendCp932(std::string& out, char32_t c) {
    auto found =
        std::lower_bound(std::begin(kEncode), std::end(kEncode), c,
                         [](const std::uint32_t(&entry)[2], char32_t v) { return entry[0] < v; });
    // lower_bound gives the first entry not below c, which may be a larger one or the end, so both
    // must be ruled out, the end first.
    if (found == std::end(kEncode) || (*found)[0] != c) {
        out += '?';
        return;
    }
    // Two-byte codes go out lead byte first: U+3042 has 0x82A0 and becomes 82 A0.
    std::uint32_t bytes = (*found)[1];
    if (bytes > 0xFF)
        out += static_cast<char>(bytes >> 8);
    out += static_cast<char>(bytes & 0xFF);
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size() * 2);
    for (size_t i = 0; i < cp932.size();) {
        const auto lead = static_cast<unsigned char>(cp932[i]);
        // A negative entry marks a byte that is no character by itself and may only begin a pair.
        if (kSingle[lead] >= 0) {
            AppendUtf8(out, static_cast<char32_t>(kSingle[lead]));
            ++i;
            continue;
        }
        if (i + 1 < cp932.size()) {
            std::uint32_t pair = lead << 8 | static_cast<unsigned char>(cp932[i + 1]);
            auto found = std::lower_bound(
                std::begin(kDouble), std::end(kDouble), pair,
                [](const std::uint32_t(&entry)[2], std::uint32_t v) { return entry[0] < v; });
            if (found != std::end(kDouble) && (*found)[0] == pair) {
                AppendUtf8(out, static_cast<char32_t>((*found)[1]));
                i += 2;
                continue;
            }
        }
        // Only the lead is consumed, so the next byte is decoded afresh: 81 20 gives U+FFFD and
        // then a space.
        out += "\xEF\xBF\xBD";
        ++i;
    }
    return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The mask keeps the lead's payload bits. E3 81 82 has length 3 and mask 0x0F, so c goes
        // 0x3, 0xC1, 0x3042.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The length check must precede the loop, which reads up to utf8[i + length - 1].
        bool valid = !(lead >= 0x80 && lead < 0xC0) && lead < 0xF8 && i + length <= utf8.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (valid) {
            AppendCp932(out, c);
        } else {
            out += '?';
        }
        // Clamped so that a sequence cut off at the end stops exactly at the size.
        i += std::min(length, utf8.size() - i);
    }
    return out;
}

std::string Utf16LeToCp932(std::string_view utf16le) {
    std::string out;
    for (size_t i = 0; i < utf16le.size(); i += 2) {
        // An odd last byte is half a unit and becomes one '?'.
        if (i + 1 >= utf16le.size()) {
            out += '?';
            break;
        }
        char32_t unit = static_cast<unsigned char>(utf16le[i]) |
                        static_cast<unsigned char>(utf16le[i + 1]) << 8;
        // A surrogate pair is a character beyond the code page: one '?' for both units.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < utf16le.size()) {
            char32_t low = static_cast<unsigned char>(utf16le[i + 2]) |
                           static_cast<unsigned char>(utf16le[i + 3]) << 8;
            // Skips the low unit; the loop's own step skips the high one. After an unpaired high
            // unit, the next unit is read normally.
            if (low >= 0xDC00 && low < 0xE000)
                i += 2;
            out += '?';
            continue;
        }
        AppendCp932(out, unit);
    }
    return out;
}

}  // namespace velmora::base
