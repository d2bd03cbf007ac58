/*
 * Reads integers and floating-point numbers from the start of a byte string. Both readers skip
 * blanks, take an optional sign and then measure or gather the digits within the view's bounds, so
 * no terminator is needed. Integers are built digit by digit with saturation, and the narrower
 * integer functions are thin layers over that. Floating-point text is first measured here and only
 * the measured part goes to strtod, which keeps the accepted syntax under this code's control.
 */
#include "base/c_numbers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace velmora::base {
namespace {

size_t SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCBlank(text[i]))
        ++i;
    return i;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Ignores case in the text only, so the word must be given in lower case.
bool StartsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(text[k])) != word[k])
            return false;
    }
    return true;
}

// The length of the decimal number (digits, a point, digits, an exponent with digits) or of the
// infinity or not-a-number word at the start of `text`; 0 when there is none. Hexadecimal is not
// read: "0x10" is the number 0.
size_t DecimalLength(std::string_view text) {
    // The longer word is tried first, because "inf" would also match it and leave "inity" unread.
    if (StartsWithWord(text, "infinity"))
        return 8;
    if (StartsWithWord(text, "inf"))
        return 3;
    if (StartsWithWord(text, "nan")) {
        size_t end = 3;
        // A bracketed tail counts only when it is closed: "nan(ab)" has length 7, while "nan(ab"
        // has length 3.
        if (end < text.size() && text[end] == '(') {
            size_t k = end + 1;
            while (k < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_')) {
                ++k;
            }
            if (k < text.size() && text[k] == ')')
                end = k + 1;
        }
        return end;
    }
    size_t k = 0;
    size_t digits = 0;
    while (k < text.size() && IsDigit(text[k]))
        ++k, ++digits;
    if (k < text.size() && text[k] == '.') {
        ++k;
        while (k < text.size() && IsDigit(text[k]))
            ++k, ++digits;
    }
    // A lone point is no number, but "5." and ".5" are, since digits on both sides of the point
    // are counted together.
    if (digits == 0)
        return 0;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        size_t e = k + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        // An exponent without digits is left unread: "1e+" has length 1, "1e+5" has length 4.
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e]))
                ++e;
            k = e;
        }
    }
    return k;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Above the largest base, 36, so this value ends a number in whatever base is being read.
    return 99;
}

}  // namespace

// The consumed count includes blanks, sign and prefix: "  -42x" in base 10 gives -42 and 5.
int64_t StrToL(std::string_view text, int base, size_t* consumed) {
    if (consumed)
        *consumed = 0;
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    auto hexPrefix = [&](size_t at) {
        // The prefix counts only with a hexadecimal digit behind it. In base 0, "0xg" is therefore
        // read as the octal number 0, with one byte consumed.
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
    if (base < 2 || base > 36)
        return 0;
    // The magnitude is gathered unsigned, and the negative side reaches one further: 2^63 against
    // 2^63 - 1.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    bool overflow = false;
    size_t start = i;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (digit >= base)
            break;
        // Tests before multiplying, so the value cannot wrap. For a positive decimal at
        // 922337203685477580, a next digit of 7 still fits and 8 overflows. Reading goes on after
        // an overflow so that the consumed count covers all the digits.
        if (value > (limit - digit) / base) {
            overflow = true;
        } else {
            value = value * base + digit;
        }
    }
    if (i == start)
        return 0;
    if (consumed)
        *consumed = i;
    if (overflow)
        value = limit;
    // Subtracting from 0 in unsigned arithmetic also works for 2^63, whose negation has no
    // positive int64_t counterpart.
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

int64_t AtoL(std::string_view text) {
    return StrToL(text, 10);
}

int32_t AtoI(std::string_view text) {
    int64_t value = StrToL(text, 10);
    // Clamped rather than cut to 32 bits: "3000000000" gives 2147483647.
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double AtoF(std::string_view text, size_t* consumed) {
    if (consumed)
        *consumed = 0;
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    size_t length = DecimalLength(text.substr(i));
    if (length == 0)
        return 0.0;
    if (consumed)
        *consumed = i + length;
    double value = 0.0;
    std::string_view number = text.substr(i, length);
    // The sign is already taken off, so a digit or point marks a number and a letter one of the
    // words. For "0x10" the measured part is just "0", and strtod does not see the x.
    if (IsDigit(number[0]) || number[0] == '.') {
        // strtod reads the process locale's decimal separator: give it that one, so that a
        // decimal-comma locale cannot change what is read.
        std::string copy(number);
        if (const char* point = std::localeconv()->decimal_point; point && *point) {
            std::replace(copy.begin(), copy.end(), '.', *point);
        }
        errno = 0;
        value = std::strtod(copy.c_str(), nullptr);
        // ERANGE covers both ends of the range, so the size of the result tells overflow from
        // underflow.
        if (errno == ERANGE) {
            // Like strtod's overflow: HUGE_VAL; an underflow reads as 0.
            value = std::fabs(value) >= 1.0 ? HUGE_VAL : 0.0;
        }
    } else {
        value = std::tolower(static_cast<unsigned char>(number[0])) == 'i'
                    ? HUGE_VAL
                    : std::numeric_limits<double>::quiet_NaN();
    }
    return negative ? -value : value;
}

}  // namespace velmora::base
