/*
 * Assembles the binary data blocks of object records by appending fields in file order to a byte
 * buffer. Compressed data and sequence entries share one tagged zlib layout and differ in tag and
 * default level, and text and clock data share the same font and colour prefix. Each builder
 * returns a new buffer and keeps nothing.
 */
#include "package/object_data_writer.h"

#include <zlib.h>

#include "package/byte_order.h"
#include "package/work_words.h"

namespace velmora::package {
namespace {

Bytes TaggedZlib(std::string_view tag, std::span<const uint8_t> data, int level) {
    // The worst-case size for this input, so one call is enough; compress2 then replaces it with
    // the real length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes stream(size);
    if (compress2(stream.data(), &size, data.data(), static_cast<uLong>(data.size()), level) !=
        Z_OK) {
        // On failure the result still has the tag and the length, followed by no stream bytes.
        size = 0;
    }
    stream.resize(size);
    Bytes out;
    AppendBytes(out, tag);
    AppendU32(out, static_cast<uint32_t>(data.size()));
    AppendBytes(out, stream);
    return out;
}

Bytes FontAndColours(const LogFont& font, uint32_t textColour, uint32_t backColour) {
    auto encoded = EncodeLogFont(font);
    Bytes out(encoded.begin(), encoded.end());
    AppendU32(out, textColour);
    AppendU32(out, backColour);
    return out;
}

}  // namespace

Bytes CompressedObjectData(std::span<const uint8_t> data, int level) {
    return TaggedZlib(kCompressedDataTag, data, level);
}

Bytes CompressedSequenceEntry(std::span<const uint8_t> pictureFile, int level) {
    return TaggedZlib(kCompressedEntryTag, pictureFile, level);
}

Bytes SequenceBlob(const std::vector<Bytes>& entries) {
    Bytes out;
    AppendBytes(out, std::string_view("CONG"));
    AppendU32(out, static_cast<uint32_t>(entries.size()));
    for (const Bytes& entry : entries) {
        // Entries of 3 and 0 bytes give 4 + 4 + (4 + 3) + (4 + 0) = 19 bytes in all.
        AppendU32(out, static_cast<uint32_t>(entry.size()));
        AppendBytes(out, entry);
    }
    return out;
}

Bytes BackgroundColourData(uint32_t colour) {
    Bytes out;
    AppendU32(out, colour);
    return out;
}

Bytes BackgroundPathData(std::string_view path, uint8_t displayMode, uint32_t colour) {
    Bytes out;
    AppendByte(out, 0);
    AppendBytes(out, path);
    AppendByte(out, 0);
    AppendByte(out, displayMode);
    AppendU32(out, colour);
    return out;
}

Bytes BackgroundEmbeddedData(std::span<const uint8_t> file, uint8_t displayMode, uint32_t colour) {
    Bytes out;
    AppendByte(out, 1);
    // The file can contain zero bytes, so it needs a length where a path has a terminator.
    AppendU32(out, static_cast<uint32_t>(file.size()));
    AppendBytes(out, file);
    AppendByte(out, displayMode);
    AppendU32(out, colour);
    return out;
}

Bytes TextObjectData(const LogFont& font, uint32_t textColour, uint32_t backColour,
                     std::string_view text) {
    Bytes out = FontAndColours(font, textColour, backColour);
    // The length leaves out the terminating zero: "Hi" stores 2 and makes 60 + 8 + 4 + 2 + 1 = 75
    // bytes.
    AppendU32(out, static_cast<uint32_t>(text.size()));
    AppendBytes(out, text);
    AppendByte(out, 0);
    return out;
}

Bytes ClockObjectData(const LogFont& font, uint32_t textColour, uint32_t backColour,
                      int32_t clockFormat) {
    Bytes out = FontAndColours(font, textColour, backColour);
    AppendI32(out, clockFormat);
    return out;
}

}  // namespace velmora::package
