// Writes the code page 932 tables of the web build from the C library's own converter, so that
// the browser converts every text exactly as the desktop does (the WebAssembly C library has no
// Windows code page). Run on the build machine: cp932_table > cp932_table.inc
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The code point of one CP932 sequence, or -1 when it does not convert whole.
long Decode(iconv_t cd, const std::string& bytes) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char32_t out[4];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        outLeft != sizeof out - sizeof(char32_t)) {
        return -1;
    }
    return static_cast<long>(out[0]);
}

std::string Encode(iconv_t cd, char32_t c) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(&c);
    size_t inLeft = sizeof c;
    char out[8];
    char* outPtr = out;
    size_t outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
        return {};
    return std::string(out, outPtr);
}

}  // namespace

int main() {
    iconv_t decoder = iconv_open("UTF-32LE", "CP932");
    iconv_t encoder = iconv_open("CP932", "UTF-32LE");
    if (decoder == reinterpret_cast<iconv_t>(-1) || encoder == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "cp932_table: the C library has no CP932 converter\n");
        return 1;
    }
    std::printf("// Made by web/tools/cp932_table.cpp from the C library's CP932 converter.\n");
    // kSingle[b]: the code point of byte b alone, -1 when b does not stand alone.
    std::printf("constexpr std::int32_t kSingle[256] = {");
    for (int b = 0; b < 256; ++b)
        std::printf("%s%ld", b ? "," : "", Decode(decoder, std::string(1, char(b))));
    std::printf("};\n");
    // kDouble: lead << 8 | trail and its code point, sorted.
    std::printf("constexpr std::uint32_t kDouble[][2] = {");
    for (int lead = 0; lead < 256; ++lead) {
        if (Decode(decoder, std::string(1, char(lead))) >= 0)
            continue;
        for (int trail = 0; trail < 256; ++trail) {
            long c = Decode(decoder, std::string{char(lead), char(trail)});
            if (c >= 0)
                std::printf("{0x%04x,0x%lx},", lead << 8 | trail, c);
        }
    }
    std::printf("};\n");
    // kEncode: code point and its CP932 bytes (one byte: < 0x100), sorted by code point.
    std::printf("constexpr std::uint32_t kEncode[][2] = {");
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        std::string bytes = Encode(encoder, c);
        if (bytes.empty())
            continue;
        unsigned value = static_cast<unsigned char>(bytes[0]);
        if (bytes.size() == 2)
            value = value << 8 | static_cast<unsigned char>(bytes[1]);
        if (bytes.size() <= 2)
            std::printf("{0x%x,0x%x},", static_cast<unsigned>(c), value);
    }
    std::printf("};\n");
    return 0;
}
