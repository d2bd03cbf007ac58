/*
 * Converts a font description to and from its fixed 60-byte record. Both directions use the same
 * offsets: five integers from 0, eight single bytes from 20 and the face name from 28, so a change
 * to one must be made in the other.
 */
#include "package/log_font.h"

#include <algorithm>

#include "package/byte_order.h"

namespace velmora::package {

std::array<uint8_t, kLogFontSize> EncodeLogFont(const LogFont& font) {
    // Zero-filled, which supplies the name's terminator and padding.
    std::array<uint8_t, kLogFontSize> out{};
    const int32_t numbers[] = {font.height, font.width, font.escapement, font.orientation,
                               font.weight};
    for (size_t i = 0; i < 5; ++i) {
        StoreU32(out.data() + 4 * i, static_cast<uint32_t>(numbers[i]));
    }
    // The order here is the byte order in the record, offsets 20 to 27.
    const uint8_t flags[] = {font.italic,  font.underline,     font.strikeOut,
                             font.charSet, font.outPrecision,  font.clipPrecision,
                             font.quality, font.pitchAndFamily};
    std::copy(std::begin(flags), std::end(flags), out.begin() + 20);
    // At most 31 bytes, so the name keeps its terminating zero, and never half of a two-byte
    // cp932 character.
    size_t nameLength = 0;
    while (nameLength < font.faceName.size()) {
        const auto lead = static_cast<uint8_t>(font.faceName[nameLength]);
        const size_t next =
            nameLength + ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1);
        // After 30 single-byte characters a two-byte one would end at 32, so the name stops at 30.
        // A lead byte that ends the name without its second byte is dropped too.
        if (next > 31 || next > font.faceName.size()) {
            break;
        }
        nameLength = next;
    }
    std::copy_n(font.faceName.begin(), nameLength, out.begin() + 28);
    return out;
}

LogFont DecodeLogFont(std::span<const uint8_t> data) {
    LogFont font;
    if (data.size() < kLogFontSize) {
        return font;
    }
    const uint8_t* p = data.data();
    font.height = ReadI32(p);
    font.width = ReadI32(p + 4);
    font.escapement = ReadI32(p + 8);
    font.orientation = ReadI32(p + 12);
    font.weight = ReadI32(p + 16);
    font.italic = p[20];
    font.underline = p[21];
    font.strikeOut = p[22];
    font.charSet = p[23];
    font.outPrecision = p[24];
    font.clipPrecision = p[25];
    font.quality = p[26];
    font.pitchAndFamily = p[27];
    const uint8_t* name = p + 28;
    // Stops at the first zero, or takes all 32 bytes when there is none.
    font.faceName.assign(name, std::find(name, name + 32, uint8_t{0}));
    return font;
}

}  // namespace velmora::package
