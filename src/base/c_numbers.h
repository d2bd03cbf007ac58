#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::base {

// Number reading with the C library's rules, on byte strings that need not be terminated:
// leading blanks are skipped, then an optional sign and digits are read up to the first other
// character; when nothing is read the result is 0. Independent of the process locale.

// atoi/atol: decimal; a value outside the range saturates.
int32_t AtoI(std::string_view text);
int64_t AtoL(std::string_view text);

// strtol: with a base of 2..36, or 0 to take "0x" as hexadecimal and a leading "0" as octal.
// `consumed` (optional) receives the number of bytes read, 0 when no number was read.
int64_t StrToL(std::string_view text, int base, size_t* consumed = nullptr);

// atof/strtod: decimal digits with an optional fraction and exponent ("inf" and "nan" too).
double AtoF(std::string_view text, size_t* consumed = nullptr);

// The blank characters of the C locale's isspace.
constexpr bool IsCBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace velmora::base
