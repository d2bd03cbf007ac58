/*
 * Builds small picture files in memory, so that a test can choose each header field and pixel
 * itself. BMP and GIF are written byte by byte, with multi-byte fields going through two
 * little-endian helpers; GIF pixel data also pass through an LZW coder that mirrors how a decoder
 * grows its table. JPEG and PNG are handed to libjpeg and libpng instead. The functions keep no
 * state between calls and hardly check their input, so a layout that contradicts itself is written
 * as given.
 */
#include "test_pictures.h"

#include <map>
#include <utility>

namespace velmora::render::testing {

namespace {

// Low byte first; bits above the lowest 16 are dropped, so a negative coordinate cast to unsigned
// comes out as its 16-bit two's complement.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> MakeBmp(const BmpLayout& layout,
                                  const std::vector<std::uint8_t>& pixels) {
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes. Only the fill pattern uses this; pixels passed in must already contain
    // their padding.
    const std::uint32_t stride =
        ((static_cast<std::uint32_t>(layout.width) * layout.bitCount + 31) / 32) * 4;
    const std::uint32_t rows =
        static_cast<std::uint32_t>(layout.height < 0 ? -layout.height : layout.height);
    std::vector<std::uint8_t> data = pixels;
    if (data.empty()) {
        data.resize(static_cast<std::size_t>(stride) * rows);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
    }
    std::vector<std::uint8_t> out;
    const std::uint32_t tableBytes = 4 * layout.tableEntries;
    // Where the pixels start, gap included: with a file header, 2 table entries and 6 gap bytes it
    // is 14 + 40 + 8 + 6 = 68.
    const std::uint32_t after = (layout.fileHeader ? 14 : 0) + 40 + tableBytes + layout.gapBytes;
    if (layout.fileHeader) {
        out.push_back('B');
        out.push_back('M');
        Put32(out, after + static_cast<std::uint32_t>(data.size()));
        Put32(out, 0);
        Put32(out, layout.pixelOffset != 0 ? layout.pixelOffset : after);
    }
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(layout.width));
    // A negative height keeps its two's complement bits, which is how the format marks top-down
    // rows.
    Put32(out, static_cast<std::uint32_t>(layout.height));
    Put16(out, 1);
    Put16(out, layout.bitCount);
    Put32(out, layout.compression);
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, layout.coloursUsed);
    Put32(out, 0);
    for (std::uint32_t i = 0; i < layout.tableEntries; ++i) {
        out.push_back(static_cast<std::uint8_t>(i / 2));    // blue
        out.push_back(static_cast<std::uint8_t>(255 - i));  // green
        out.push_back(static_cast<std::uint8_t>(i));        // red
        out.push_back(0);
    }
    out.insert(out.end(), layout.gapBytes, 0xEE);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Greedy coding: the pending string grows while the table knows it, otherwise its code is sent and
// the string plus the new index becomes an entry. Indices must be below 1 << minimumCodeSize, or
// they would collide with the clear and end codes. An empty input yields just those two codes.
std::vector<std::uint8_t> EncodeLzw(const std::vector<std::uint8_t>& indices,
                                    std::int32_t minimumCodeSize, bool clearWhenFull) {
    const std::int32_t clear = 1 << minimumCodeSize;
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    std::int32_t count = 0;
    std::int32_t codeSize = minimumCodeSize + 1;
    auto emit = [&](std::int32_t code) {
        // Codes are packed from the lowest bit up. At most 7 bits wait here before a code of up to
        // 12 joins them, so 32 bits are enough.
        bits |= static_cast<std::uint32_t>(code) << count;
        count += codeSize;
        while (count >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    std::map<std::pair<std::int32_t, std::uint8_t>, std::int32_t> table;
    // The two codes after the literals are clear and end, so with a minimum size of 2 they are 4
    // and 5, and the first entry is 6.
    std::int32_t next = clear + 2;
    emit(clear);
    // Negative means that no string is pending, which is so only before the first index.
    std::int32_t current = -1;
    for (const std::uint8_t index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        const auto found = table.find({current, index});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        emit(current);
        if (next < 4096) {
            // The encoder is one entry ahead of the decoder, which can complete an entry only when
            // the following code arrives. Hence the test below is "greater than": with 3-bit
            // codes, entries 6, 7 and 8 bring next to 9, and only then do codes take 4 bits.
            table[{current, index}] = next++;
            // The decoder widens its codes once the next free code reaches the limit.
            if (next > (1 << codeSize) && codeSize < 12) {
                ++codeSize;
            }
        } else if (clearWhenFull) {
            // The clear code must still go out at the old width, before the reset, because the
            // decoder narrows its codes only after reading it. Without clearing, the full table
            // stays frozen and codes remain 12 bits wide.
            emit(clear);
            table.clear();
            next = clear + 2;
            codeSize = minimumCodeSize + 1;
        }
        current = index;
    }
    if (current >= 0) {
        emit(current);
        // The decoder adds an entry for this last code too, and may widen before the end code.
        if (next < 4096 && ++next > (1 << codeSize) && codeSize < 12) {
            ++codeSize;
        }
    }
    emit(clear + 1);
    // The leftover bits fill a last byte, padded with zeros at the top.
    if (count > 0) {
        bytes.push_back(static_cast<std::uint8_t>(bits));
    }
    std::vector<std::uint8_t> out;
    // A sub-block's length is one byte, so 600 bytes become blocks of 255, 255 and 90, followed by
    // the zero terminator.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

namespace {

// The size field n stands for 2 << n colours of three bytes: 48 bytes are 16 colours and give 3.
// The field has three bits, so a table may hold at most 768 bytes, and as nothing pads it, its
// colour count must be a power of two.
std::uint8_t TableBits(std::size_t tableBytes) {
    std::uint8_t bitsMinusOne = 0;
    while ((std::size_t{2} << bitsMinusOne) * 3 < tableBytes) {
        ++bitsMinusOne;
    }
    return bitsMinusOne;
}

}  // namespace

std::vector<std::uint8_t> MakeGif(const GifLayout& layout) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    const GifImage* first = layout.images.empty() ? nullptr : &layout.images.front();
    Put16(out, static_cast<std::uint32_t>(layout.screenWidth ? layout.screenWidth
                                                             : (first ? first->width : 1)));
    Put16(out, static_cast<std::uint32_t>(layout.screenHeight ? layout.screenHeight
                                                              : (first ? first->height : 1)));
    std::uint8_t packed = 0x70;
    if (!layout.globalTable.empty()) {
        packed |= 0x80 | TableBits(layout.globalTable.size());
        if (layout.sortFlag) {
            packed |= 0x08;
        }
    }
    out.push_back(packed);
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), layout.globalTable.begin(), layout.globalTable.end());
    for (const GifImage& image : layout.images) {
        if (!image.commentBefore.empty()) {
            out.push_back(0x21);
            out.push_back(0xFE);
            // The text goes into a single sub-block, so it may be at most 255 bytes long.
            out.push_back(static_cast<std::uint8_t>(image.commentBefore.size()));
            out.insert(out.end(), image.commentBefore.begin(), image.commentBefore.end());
            out.push_back(0);
        }
        out.push_back(0x2C);
        Put16(out, static_cast<std::uint32_t>(image.left));
        Put16(out, static_cast<std::uint32_t>(image.top));
        Put16(out, static_cast<std::uint32_t>(image.width));
        Put16(out, static_cast<std::uint32_t>(image.height));
        std::uint8_t flags = image.interlaced ? 0x40 : 0;
        if (!image.localTable.empty()) {
            flags |= 0x80 | TableBits(image.localTable.size());
        }
        out.push_back(flags);
        out.insert(out.end(), image.localTable.begin(), image.localTable.end());
        // Interlaced images are sent in pass order.
        std::vector<std::uint8_t> stream;
        if (image.interlaced) {
            static constexpr int kStart[4] = {0, 4, 2, 1};
            static constexpr int kStep[4] = {8, 8, 4, 2};
            // For a height of 10 the passes send rows 0 and 8, then 4, then 2 and 6, then the odd
            // rows. The indices must cover width x height here, as rows are copied by position.
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = kStart[pass]; y < image.height; y += kStep[pass]) {
                    stream.insert(stream.end(), image.indices.begin() + y * image.width,
                                  image.indices.begin() + (y + 1) * image.width);
                }
            }
        } else {
            stream = image.indices;
        }
        // The byte is written as given, even outside 2 to 11; the data are then coded with 8, so
        // the stream itself stays well formed.
        out.push_back(static_cast<std::uint8_t>(image.minimumCodeSize));
        const std::vector<std::uint8_t> data = EncodeLzw(
            stream,
            image.minimumCodeSize < 2 || image.minimumCodeSize > 11 ? 8 : image.minimumCodeSize,
            image.clearWhenFull);
        out.insert(out.end(), data.begin(), data.end());
    }
    if (layout.trailer) {
        out.push_back(0x3B);
    }
    return out;
}

}  // namespace velmora::render::testing

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

namespace velmora::render::testing {

std::vector<std::uint8_t> MakeJpeg(std::int32_t width, std::int32_t height,
                                   const std::vector<std::uint32_t>& pixels, int quality,
                                   bool arithmetic) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on a fatal libjpeg error, so no error return has to be
    // handled below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so quality and
    // arithmetic coding must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        const std::uint32_t* in =
            pixels.data() + static_cast<std::size_t>(info.next_scanline) * width;
        for (std::int32_t x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(in[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(in[x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffer and size are final only after jpeg_finish_compress. The library allocated the buffer
    // with malloc and destroying the compressor does not release it, hence the free.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<std::uint8_t> MakePng(std::int32_t width, std::int32_t height,
                                  const std::vector<std::uint32_t>& pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // On a little-endian machine 0xAARRGGBB lies in memory as B, G, R, A, so the pixels can be
    // passed without conversion.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no memory given, this call only reports the size needed; the second one writes and sets
    // size to the bytes actually used. A row stride of 0 means tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

}  // namespace velmora::render::testing
