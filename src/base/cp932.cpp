#include "base/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace velmora::base {
namespace {

// Converts with iconv, replacing each input unit that cannot be converted and carrying on.
// `unitLength` tells how many input bytes make the unit that starts at a byte.
template <typename UnitLength>
std::string Convert(const char* to, const char* from, std::string_view in, UnitLength unitLength,
                    std::string_view replacement) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[1024];
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): skip one unit.
        out.append(replacement);
        size_t unit = unitLength(static_cast<unsigned char>(*inPtr));
        size_t skip = inLeft < unit ? inLeft : unit;
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

size_t OneByte(unsigned char) { return 1; }
size_t TwoBytes(unsigned char) { return 2; }
size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932, OneByte, "\xEF\xBF\xBD");
}

std::string Utf8ToCp932(std::string_view utf8) {
    return Convert("CP932", "UTF-8", utf8, Utf8SequenceLength, "?");
}

std::string Utf16LeToCp932(std::string_view utf16le) {
    return Convert("CP932", "UTF-16LE", utf16le, TwoBytes, "?");
}

}  // namespace velmora::base
