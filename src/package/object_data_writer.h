#pragma once

// Builders for the "[オブジェクト]" data of object records (the authoring side of the scene
// loaders): compressed data, picture-sequence blobs, background blocks, text and clock data.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "package/log_font.h"
#include "package/table_file_format.h"

namespace velmora::package {

// "圧縮データ", the uncompressed length (32 bits), then one zlib stream of `data`.
Bytes CompressedObjectData(std::span<const uint8_t> data, int level = 6);

// A sequence entry holding a compressed picture file: "圧縮CO", the length, one zlib stream.
// The authoring tool compresses .bmp files this way at level 4 and stores others as they are.
Bytes CompressedSequenceEntry(std::span<const uint8_t> pictureFile, int level = 4);
// "CONG", the entry count, then each entry as its 32-bit length and its bytes (an empty entry
// stands for a file the authoring tool could not read).
Bytes SequenceBlob(const std::vector<Bytes>& entries);

// Background data. Colour: the 4-byte colour (red in the low byte). Picture, movie and screen
// saver: a flag (0 path, 1 embedded), the zero-terminated path or a 32-bit length and the file,
// then the display mode byte (0 centred, 1 tiled, 2 stretched) and the 4-byte colour.
Bytes BackgroundColourData(uint32_t colour);
Bytes BackgroundPathData(std::string_view path, uint8_t displayMode, uint32_t colour);
Bytes BackgroundEmbeddedData(std::span<const uint8_t> file, uint8_t displayMode, uint32_t colour);

// Text data: the font, text colour, background colour, the text length and the zero-terminated
// cp932 text (lines separated by CR or CR LF).
Bytes TextObjectData(const LogFont& font, uint32_t textColour, uint32_t backColour,
                     std::string_view text);
// Clock data (72 bytes): the same first 68 bytes, then the format 0..7 where a text has its length.
Bytes ClockObjectData(const LogFont& font, uint32_t textColour, uint32_t backColour,
                      int32_t clockFormat);

}  // namespace velmora::package
