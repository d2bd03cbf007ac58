/*
 * Walks the blocks of a GIF held in memory, expands each image's LZW data and places the pixels as
 * palette indices in bottom-up rows. DecodeGIF resets the state, reads the header and global
 * colour table and enters BlockLoop; DecodeNextGIFFrame enters the same loop where readPos was
 * left. DecodeImage expands an image into indices in stream order first, then copies it row by row
 * into the target. CodeReader moves the decoder's own readPos by reference, so the loop finds the
 * next block after it. The first image fixes the frame size against which later ones are measured.
 */
#include "render/gif_decoder.h"

#include <algorithm>
#include <cstring>

namespace velmora::render {

namespace {

constexpr std::int32_t kMaxCodes = 4096;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;

void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// Lays out a BITMAPINFOHEADER: one plane, 8 bits per pixel, 256 colours used. The positive height
// means bottom-up rows, which is how DecodeImage places them.
void WriteFrameHeader(std::uint8_t* block, std::int32_t width, std::int32_t height) {
    std::memset(block, 0, 40);
    PutLe32(block, 40);
    PutLe32(block + 4, static_cast<std::uint32_t>(width));
    PutLe32(block + 8, static_cast<std::uint32_t>(height));
    PutLe16(block + 12, 1);
    PutLe16(block + 14, 8);
    PutLe32(block + 32, 256);
    PutLe32(block + 36, 1);
}

// The image data: a code size byte, then sub-blocks (a length byte and that many bytes) up to
// a zero length. Codes are read least significant bit first from the sub-blocks' concatenation.
class CodeReader {
  public:
    CodeReader(const std::uint8_t* bytes, std::size_t size, std::size_t& pos)
        : data(bytes), end(size), readPos(pos) {}

    // False when the data runs out before a whole code.
    bool Read(std::int32_t codeSize, std::int32_t& code) {
        // A code has at most 12 bits and Refill loads up to 64, so one refill is enough unless the
        // data ends.
        if (bitCount < codeSize) {
            Refill();
            if (bitCount < codeSize) {
                return false;
            }
        }
        // With 3-bit codes the byte 0x8C (binary 10001100) gives 4, then 1; its top two bits
        // become the low bits of the next code.
        code = static_cast<std::int32_t>(bits & ((std::uint64_t{1} << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        return true;
    }

    // Moves past the rest of the sub-blocks; false when the file ends first.
    bool SkipRest() {
        // Refill reads ahead, so it may have consumed the zero length already; reading on would
        // eat into the next block.
        if (terminated) {
            return true;
        }
        if (readPos + left > end) {
            readPos = end;
            return false;
        }
        readPos += left;
        left = 0;
        while (readPos < end) {
            const std::uint8_t length = data[readPos++];
            if (length == 0) {
                terminated = true;
                return true;
            }
            if (readPos + length > end) {
                readPos = end;
                return false;
            }
            readPos += length;
        }
        return false;
    }

  private:
    void Refill() {
        // Loads whole bytes only while one more fits, so no shift below reaches 64. With 10 bits
        // held, at most 6 bytes are taken, which makes 58 and ends the loop.
        while (bitCount <= 56) {
            if (left == 0) {
                if (terminated || readPos >= end) {
                    return;
                }
                left = data[readPos++];
                if (left == 0) {
                    terminated = true;
                    return;
                }
            }
            if (readPos >= end) {
                left = 0;
                return;
            }
            // Take what this sub-block offers, up to the room in the accumulator.
            std::size_t take = std::min<std::size_t>(
                {left, end - readPos, static_cast<std::size_t>((64 - bitCount) / 8)});
            for (std::size_t i = 0; i < take; ++i) {
                bits |= static_cast<std::uint64_t>(data[readPos + i]) << bitCount;
                bitCount += 8;
            }
            readPos += take;
            left -= take;
        }
    }

    const std::uint8_t* data;
    std::size_t end;
    std::size_t& readPos;
    std::size_t left = 0;
    bool terminated = false;
    std::uint64_t bits = 0;
    std::int32_t bitCount = 0;
};

// Row order of an image's pixels: top to bottom, or the four interlace passes.
template <typename RowFn>
void ForEachRow(std::int32_t height, bool interlaced, RowFn&& fn) {
    // A false from fn ends the whole walk, later passes included. DecodeImage walks twice in this
    // same order, once to count pixels and once to copy them, so stream offsets and rows agree.
    if (!interlaced) {
        for (std::int32_t y = 0; y < height; ++y) {
            if (!fn(y)) {
                return;
            }
        }
        return;
    }
    // For a height of 10 the passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
    static constexpr std::int32_t kStart[4] = {0, 4, 2, 1};
    static constexpr std::int32_t kStep[4] = {8, 8, 4, 2};
    for (std::int32_t pass = 0; pass < 4; ++pass) {
        for (std::int32_t y = kStart[pass]; y < height; y += kStep[pass]) {
            if (!fn(y)) {
                return;
            }
        }
    }
}

}  // namespace

std::int32_t CGifDecoder::DecodeGIF(const std::uint8_t* bytes, std::size_t byteCount,
                                    std::uint8_t* target, std::size_t targetSize,
                                    std::int32_t stopIndex, std::int32_t& frameCount,
                                    std::uint8_t* headerBlock) {
    // Only the pointer is kept, so the bytes must outlive every DecodeNextGIFFrame call that
    // follows.
    data = bytes;
    size = byteCount;
    readPos = 0;
    frameWidth = frameHeight = 0;
    frameStride = 0;
    frameKnown = false;
    globalCount = 0;
    imageIndex = 0;
    decodedImages = 0;
    firstImageReach = 0;
    frameCount = 0;
    // 13 bytes are the 6-byte signature with its version and the 7-byte screen descriptor. The
    // version is not checked, and the screen size is not used: the first image sets the frame.
    if (data == nullptr || size < 13 || std::memcmp(data, "GIF", 3) != 0) {
        return gif_result::kNotGif;
    }
    const std::uint8_t packed = data[10];
    readPos = 13;
    if (packed & 0x80) {
        // The low three bits give the table size: 0x91 has 1 there, so 1 << 2 = 4 colours in 12
        // bytes.
        const std::int32_t count = 1 << ((packed & 7) + 1);
        if (readPos + 3 * static_cast<std::size_t>(count) > size) {
            return gif_result::kNotGif;
        }
        globalCount = std::min(count, 256);
        std::memcpy(globalTable, data + readPos, 3 * static_cast<std::size_t>(globalCount));
        readPos += 3 * static_cast<std::size_t>(count);
    }
    return BlockLoop(target, targetSize, stopIndex, frameCount, headerBlock);
}

std::int32_t CGifDecoder::DecodeNextGIFFrame(std::uint8_t* target, std::size_t targetSize,
                                             std::int32_t index, std::uint8_t* headerBlock) {
    if (data == nullptr) {
        return gif_result::kNotGif;
    }
    // The count is dropped here; imageIndex runs on from the earlier calls. As it only rises, an
    // index already passed never matches, and the loop would run to the end or a fault.
    std::int32_t seen = 0;
    return BlockLoop(target, targetSize, index, seen, headerBlock);
}

// True only once the zero length is consumed, which leaves readPos on the next block's introducer.
bool CGifDecoder::SkipSubBlocks() {
    while (readPos < size) {
        const std::uint8_t length = data[readPos++];
        if (length == 0) {
            return true;
        }
        if (readPos + length > size) {
            return false;
        }
        readPos += length;
    }
    return false;
}

std::int32_t CGifDecoder::BlockLoop(std::uint8_t* target, std::size_t targetSize,
                                    std::int32_t stopIndex, std::int32_t& frameCount,
                                    std::uint8_t* headerBlock) {
    while (readPos < size) {
        const std::uint8_t introducer = data[readPos++];
        if (introducer == kImageSeparator) {
            // Counted before decoding, so a faulty image is in frameCount but not in
            // decodedImages.
            ++frameCount;
            const std::int32_t code = DecodeImage(target, targetSize, headerBlock);
            if (code == gif_result::kStopped) {
                ++decodedImages;
            }
            // The index advances after a faulty image too. A stopIndex of -1 never matches, so
            // every image up to the end or the first fault is met.
            const bool stop = imageIndex++ == stopIndex;
            if (code != gif_result::kStopped || stop) {
                return code;
            }
        } else if (introducer == kTrailer) {
            return gif_result::kEnd;
        } else {
            // An extension: its label, then sub-blocks up to a zero length.
            if (readPos >= size) {
                return gif_result::kEnd;
            }
            // The graphic control extension is passed over like the others, so its delay and
            // transparent colour have no effect here.
            ++readPos;
            if (!SkipSubBlocks()) {
                return gif_result::kEnd;
            }
        }
    }
    return gif_result::kEnd;
}

std::int32_t CGifDecoder::DecodeImage(std::uint8_t* target, std::size_t targetSize,
                                      std::uint8_t* headerBlock) {
    if (readPos + 9 > size) {
        // Moving to the end makes a following DecodeNextGIFFrame return kEnd at once.
        readPos = size;
        return gif_result::kBadImage;
    }
    const std::uint8_t* d = data + readPos;
    // Fields are little-endian: the bytes 0x2C 0x01 give 300.
    const std::int32_t left = d[0] | d[1] << 8;
    const std::int32_t top = d[2] | d[3] << 8;
    const std::int32_t width = d[4] | d[5] << 8;
    const std::int32_t height = d[6] | d[7] << 8;
    const std::uint8_t packed = d[8];
    const bool interlaced = (packed & 0x40) != 0;
    readPos += 9;

    const std::uint8_t* table = globalTable;
    std::int32_t tableCount = globalCount;
    if (packed & 0x80) {
        const std::int32_t count = 1 << ((packed & 7) + 1);
        if (readPos + 3 * static_cast<std::size_t>(count) > size) {
            readPos = size;
            return gif_result::kNotGif;
        }
        table = data + readPos;
        tableCount = std::min(count, 256);
        readPos += 3 * static_cast<std::size_t>(count);
    }
    // Taken before frameKnown is set, since the reach near the end is worked out for the first
    // image alone.
    const bool firstImage = !frameKnown;
    if (!frameKnown) {
        frameKnown = true;
        frameWidth = width;
        frameHeight = height;
        // Rows are padded to a multiple of 4 bytes: a width of 5 gives 8, and 8 stays 8.
        frameStride = (static_cast<std::uint32_t>(width) + 3) & ~3u;
    }
    // Written before the pixel data is looked at, so the caller has the header and colours even
    // when the image then fails. GIF's red, green, blue become blue, green, red, 0; entries past
    // tableCount are left untouched.
    if (headerBlock != nullptr) {
        WriteFrameHeader(headerBlock, frameWidth, frameHeight);
        std::uint8_t* entries = headerBlock + 40;
        for (std::int32_t i = 0; i < tableCount; ++i) {
            entries[4 * i] = table[3 * i + 2];
            entries[4 * i + 1] = table[3 * i + 1];
            entries[4 * i + 2] = table[3 * i];
            entries[4 * i + 3] = 0;
        }
    }

    if (readPos >= size) {
        return gif_result::kBadImage;
    }
    const std::int32_t minimum = data[readPos++];
    if (minimum < 2 || minimum > 9) {
        // Passes over the unusable data so that a later call can go on from the next block.
        SkipSubBlocks();
        return gif_result::kBadImage;
    }

    // With a target, pixels are written in stream order until the first one that falls outside
    // the frame: that one ends the image's decoding. Pixels past the image's own size are
    // dropped.
    const std::int64_t total = static_cast<std::int64_t>(width) * height;
    // The number of stream pixels before the first one outside the frame. In a 10 x 10 frame, a
    // 4-pixel-wide image at left 8, top 0 gives 2; at left 0, top 8 with 3 rows in plain order it
    // gives 8.
    std::int64_t limit = 0;
    bool limited = false;
    if (target != nullptr) {
        ForEachRow(height, interlaced, [&](std::int32_t row) {
            const std::int64_t y = static_cast<std::int64_t>(top) + row;
            if (y >= frameHeight) {
                limited = true;
                return false;
            }
            if (static_cast<std::int64_t>(left) + width > frameWidth) {
                limit += std::max<std::int64_t>(0, frameWidth - left);
                limited = true;
                return false;
            }
            limit += width;
            return true;
        });
        const std::size_t bytes = static_cast<std::size_t>(std::max<std::int64_t>(limit, 1));
        if (indices.size() < bytes) {
            indices.resize(bytes);
        }
    }

    // The code table: every code's string already appears in the output, so a code is kept as
    // the place and length of that appearance and copied from there.
    std::uint32_t offsetOf[kMaxCodes];
    // 16 bits are enough: a string grows by at most one pixel per new entry, and there are at most
    // 4096 codes.
    std::uint16_t lengthOf[kMaxCodes];
    // A minimum of 2 gives clear 4, end 5, first free code 6, and 3-bit codes until nextCode
    // reaches 8.
    const std::int32_t clear = 1 << minimum;
    const std::int32_t endCode = clear + 1;
    std::int32_t nextCode = clear + 2;
    std::int32_t codeSize = minimum + 1;
    std::int32_t codeLimit = 1 << codeSize;
    bool havePrevious = false;
    std::int64_t previousStart = 0;  // where the previous code's string was output
    std::int64_t previousLength = 0;
    std::int64_t pos = 0;
    std::uint8_t* out = target != nullptr ? indices.data() : nullptr;
    bool ok = false;

    const std::size_t dataStart = readPos;
    CodeReader reader(data, size, readPos);
    std::int32_t code = 0;
    while (reader.Read(codeSize, code)) {
        if (code == clear) {
            nextCode = clear + 2;
            codeSize = minimum + 1;
            codeLimit = 1 << codeSize;
            // The first code after a clear has no predecessor, so it defines no entry.
            havePrevious = false;
            continue;
        }
        if (code == endCode) {
            ok = true;
            break;
        }
        const std::int64_t start = pos;
        std::int64_t length = 1;
        if (!havePrevious || code < clear) {
            // A root, or the first code after a clear, which is output as it is.
            if (pos < limit) {
                out[pos] = static_cast<std::uint8_t>(code);
            }
        } else {
            std::int64_t from;
            if (code > endCode && code < nextCode) {
                from = offsetOf[code];
                length = lengthOf[code];
            } else {
                // A code being defined: the previous string and its own first character.
                from = previousStart;
                length = previousLength + 1;
            }
            // Without a target, limit is 0 and nothing is copied: only the lengths count.
            const std::int64_t n = std::min(length, limit - pos);
            if (n > 0) {
                std::uint8_t* dst = out + pos;
                const std::uint8_t* src = out + from;
                // Must run forward byte by byte, because source and destination can overlap. After
                // a root 3 at position 0, code 6 copies 2 pixels from 0 to 1, and the second one
                // reads the pixel just written.
                for (std::int64_t i = 0; i < n; ++i) {
                    dst[i] = src[i];
                }
            }
        }
        pos += length;
        if (limited && pos > limit) {
            break;  // a pixel outside the frame
        }
        if (havePrevious && nextCode < kMaxCodes) {
            // The previous string followed by this one's first character, which is where the
            // output already holds it.
            offsetOf[nextCode] = static_cast<std::uint32_t>(previousStart);
            lengthOf[nextCode] = static_cast<std::uint16_t>(previousLength + 1);
            // With a minimum of 2, adding entry 7 makes nextCode 8, so the next code is read with
            // 4 bits. A full table stays at 12 bits until a clear.
            if (++nextCode >= codeLimit && codeSize < 12) {
                ++codeSize;
                codeLimit <<= 1;
            }
        }
        havePrevious = true;
        previousStart = start;
        previousLength = length;
        if (pos > total) {
            // Pixels past the image's size are dropped; nothing is copied from there.
            pos = total;
            previousStart = std::min(previousStart, total);
        }
    }
    // An image whose data stops without an end code is whole when every pixel came.
    if (!ok && !limited && pos >= total && total > 0) {
        ok = true;
    }
    // Runs after a fault as well, so readPos reaches the next block whenever the sub-blocks are
    // intact.
    const bool synced = reader.SkipRest();
    if (firstImage) {
        // Divides by the narrowest code width, so the result errs upwards: 30 bytes with a minimum
        // of 2 give 240 / 3 = 80 codes, or 327680 pixels.
        const std::uint64_t codes =
            (readPos - dataStart) * 8u / static_cast<std::uint64_t>(minimum + 1);
        firstImageReach = codes * kMaxCodes;
    }

    if (target != nullptr) {
        std::int64_t written = std::min(pos, limit);
        std::int64_t done = 0;
        ForEachRow(height, interlaced, [&](std::int32_t row) {
            if (done >= written) {
                return false;
            }
            const std::int64_t n = std::min<std::int64_t>(
                std::min<std::int64_t>(width, frameWidth - left), written - done);
            const std::int64_t y = static_cast<std::int64_t>(top) + row;
            // The last row comes first in memory: frame height 10, stride 12, y 2 and left 3 give
            // 7 * 12 + 3 = 87. Rows below the frame never get here, as written stops at limit.
            const std::uint64_t at = static_cast<std::uint64_t>(frameHeight - 1 - y) * frameStride +
                                     static_cast<std::uint64_t>(left);
            if (n > 0 && at + static_cast<std::uint64_t>(n) <= targetSize) {
                std::memcpy(target + at, indices.data() + done, static_cast<std::size_t>(n));
            }
            // Steps by the image's full width, as the stream does; a row cut at the right edge is
            // the last one copied.
            done += width;
            return true;
        });
    }
    // An image cut at the frame's edge also reports kBadImage, although its pixels before the cut
    // are in the target.
    return ok && synced ? gif_result::kStopped : gif_result::kBadImage;
}

}  // namespace velmora::render
