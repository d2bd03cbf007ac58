/*
 * Turns the bytes of a BMP file into a decoded picture. OpenBmp has ReadLayout check the header,
 * masks and colour table once and hands the resulting Layout to a reader. Pixels are decoded only
 * when Frame is called: DecodeLayout then sends an embedded JPEG or PNG to its own codec,
 * run-length data to DecodeRle and everything else to DecodeRows. DecodeRows checks no bounds
 * itself and relies on ReadLayout having done so. The reader borrows the file's bytes, which must
 * outlive it.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "render/bmp_header.h"
#include "render/picture_codecs.h"
#include "render/surface.h"

namespace velmora::render {

namespace {

using namespace bmp_compression;

// One colour channel described by a bit mask, widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    std::int32_t shift = 0;
    // The largest value the channel can hold: mask 0x7C00 gives shift 10 and max 31.
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        // Without this return the loop below would look for a set bit forever. A zero mask leaves
        // max at 0, and Get then yields 0.
        if (mask == 0) {
            return;
        }
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        max = mask >> shift;
    }
    // A run of ones plus one shares no bit with the run: 0x1F + 1 = 0x20 passes, while 5 + 1 = 6
    // still shares bit 2 with 5 and fails. A full 32-bit mask wraps to 0 and passes.
    bool Contiguous() const { return mask == 0 || ((max + 1) & max) == 0; }
    std::uint32_t Get(std::uint32_t v) const {
        if (max == 0) {
            return 0;
        }
        // Scales to 0 ... 255 with rounding: 16 of 31 becomes (4080 + 15) / 31 = 132. The product
        // needs 64 bits, as a wide mask times 255 overflows 32.
        const std::uint64_t c = (v & mask) >> shift;
        return static_cast<std::uint32_t>((c * 255 + max / 2) / max);
    }
};

// Everything the pixel decoders need to know. Width and height are 64-bit so that products of them
// cannot overflow.
struct Layout {
    std::int64_t width = 0;
    std::int64_t height = 0;  // positive
    bool topDown = false;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kRgb;
    std::array<std::uint32_t, 256> colours{};
    std::uint32_t colourCount = 0;
    std::uint32_t masks[3] = {0, 0, 0};
    std::size_t pixelsAt = 0;  // from the start of the file
};

// Reads up to 256 entries. A table that ends early keeps its whole entries and still counts as
// read; it fails only when not even the first entry fits.
bool ReadColours(const std::uint8_t* bytes, std::size_t size, std::size_t at, std::uint32_t count,
                 std::uint32_t entrySize, Layout& layout) {
    layout.colourCount = std::min<std::uint32_t>(count, 256);
    for (std::uint32_t i = 0; i < layout.colourCount; ++i) {
        const std::size_t p = at + static_cast<std::size_t>(i) * entrySize;
        // Three bytes are enough, since a fourth byte of an entry is never read.
        if (p + 3 > size) {
            layout.colourCount = i;
            return i > 0;
        }
        // Entries are stored blue, green, red and become 0xRRGGBB.
        layout.colours[i] = static_cast<std::uint32_t>(bytes[p + 2]) << 16 |
                            static_cast<std::uint32_t>(bytes[p + 1]) << 8 | bytes[p];
    }
    return true;
}

// Pixel data may name an index beyond the table, for example 200 with 16 colours; such pixels turn
// black instead of reading a stale entry.
std::uint32_t Colour(const Layout& layout, std::uint32_t index) {
    return index < layout.colourCount ? layout.colours[index] : 0;
}

// The caller has made sure that every row is there.
void DecodeRows(const std::uint8_t* data, const Layout& l, DecodedPicture& picture) {
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 =
    // 3 units or 12 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(l.width) * l.bitCount + 31) / 32) * 4;
    const Channel r(l.masks[0]);
    const Channel g(l.masks[1]);
    const Channel b(l.masks[2]);
    for (std::int64_t row = 0; row < l.height; ++row) {
        const std::uint8_t* in = data + static_cast<std::uint64_t>(row) * stride;
        // The output is top row first, so the first stored row of a bottom-up file lands at height
        // - 1.
        const std::int64_t y = l.topDown ? row : l.height - 1 - row;
        std::uint32_t* out = picture.pixels.data() + static_cast<std::uint64_t>(y) * l.width;
        for (std::int64_t x = 0; x < l.width; ++x) {
            std::uint32_t v = 0;
            switch (l.bitCount) {
                case 1:
                    // The leftmost pixel sits in the highest bits: x = 5 takes byte 0 shifted
                    // right by 2. The 2- and 4-bit cases follow the same order.
                    out[x] = Colour(l, (in[x >> 3] >> (7 - (x & 7))) & 1);
                    continue;
                case 2:
                    out[x] = Colour(l, (in[x >> 2] >> (6 - 2 * (x & 3))) & 3);
                    continue;
                case 4:
                    out[x] = Colour(l, (x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4);
                    continue;
                case 8:
                    out[x] = Colour(l, in[x]);
                    continue;
                case 16:
                    v = ReadLe16(in + 2 * x);
                    break;
                case 24:
                    out[x] = static_cast<std::uint32_t>(in[3 * x + 2]) << 16 |
                             static_cast<std::uint32_t>(in[3 * x + 1]) << 8 | in[3 * x];
                    continue;
                default:
                    v = ReadLe32(in + 4 * x);
                    break;
            }
            // Only 16- and 32-bit pixels get here; the other depths have stored their colour and
            // gone on to the next x.
            out[x] = r.Get(v) << 16 | g.Get(v) << 8 | b.Get(v);
        }
    }
}

// Run-length encoded 8- or 4-bit data. Pixels the runs skip keep colour index 0; runs that
// would leave the picture are cut at its edge. The indices are kept bottom row first in storage
// that grows only with the rows the runs write, so a header's size costs nothing until the data
// reach it. False when the data end before the last row is reached.
bool DecodeRle(const std::uint8_t* data, std::size_t available, const Layout& l,
               base::MemoryBudget* budget, DecodedPicture& picture) {
    const bool four = l.compression == kRle4;
    const auto width = static_cast<std::size_t>(l.width);
    std::vector<std::uint8_t> indices;  // rows 0 ... (written rows - 1), bottom first
    // A jump of up to 255 rows costs four bytes of data and a row of storage each: the storage
    // counts against the budget as it grows, so a few bytes cannot take what the budget refuses.
    base::BudgetReservation indexBytes;
    bool refused = false;
    std::int64_t x = 0;
    std::int64_t row = 0;  // bottom row first
    std::size_t p = 0;
    bool ended = false;
    // Stores one index at the current position, growing the storage to the end of that row first.
    // x moves on even when the pixel is cut off, and a refusal by the budget ends the outer loop
    // through `refused`.
    auto put = [&](std::uint32_t index) {
        if (x < l.width && row < l.height) {
            const std::size_t at = static_cast<std::size_t>(row) * width;
            if (indices.size() < at + width) {
                if (!indexBytes.GrowTo(budget, at + width)) {
                    refused = true;
                    return;
                }
                indices.resize(at + width, 0);
            }
            indices[at + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
        }
        ++x;
    };
    while (!ended && !refused && p + 2 <= available && row < l.height) {
        const std::uint8_t count = data[p];
        const std::uint8_t value = data[p + 1];
        p += 2;
        // A count followed by a value: the value is repeated, or in 4-bit data its two halves
        // alternate, high half first. Count 5 with value 0x3A gives 3, A, 3, A, 3.
        if (count > 0) {
            for (std::uint32_t i = 0; i < count && x < l.width; ++i) {
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            }
            continue;
        }
        // A zero count makes the second byte a command: 0 ends the row, 1 ends the picture, 2
        // jumps, and 3 or more announces that many literal pixels.
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            ended = true;
        } else if (value == 2) {
            if (p + 2 > available) {
                break;
            }
            // The jump is relative, right by the first byte and up by the second. It writes
            // nothing, so it allocates nothing until a later pixel is stored.
            x += data[p];
            row += data[p + 1];
            p += 2;
        } else {
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            if (p + bytes > available) {
                break;
            }
            for (std::uint32_t i = 0; i < value; ++i) {
                const std::uint8_t byte = data[p + (four ? i / 2 : i)];
                put(four ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
            }
            // Literal data are padded to an even length: 5 pixels of 4 bits take 3 bytes, and p
            // moves on by 4.
            p += (bytes + 1) & ~std::size_t{1};
        }
    }
    // Reaching the last row is enough, even without an end marker. The full picture is reserved
    // only after this check, so data that stop early never cost its size.
    if (refused || row < l.height - 1 ||
        !ReservePicturePixels(picture, l.width, l.height, budget)) {
        return false;
    }
    picture.pixels.resize(width * static_cast<std::size_t>(l.height));
    for (std::int64_t r = 0; r < l.height; ++r) {
        std::uint32_t* out =
            picture.pixels.data() + static_cast<std::size_t>(l.height - 1 - r) * width;
        const std::size_t at = static_cast<std::size_t>(r) * width;
        // Storage ends with the highest row written; rows above it were never touched and get
        // colour 0.
        if (at < indices.size()) {
            for (std::size_t c = 0; c < width; ++c) {
                out[c] = Colour(l, indices[at + c]);
            }
        } else {
            std::fill(out, out + width, Colour(l, 0));
        }
    }
    return true;
}

// What the header, the masks and the colour table allow, checked before any pixel is decoded.
base::Expected<Layout> ReadLayout(const std::uint8_t* bytes, std::size_t size) {
    auto file = ReadBmpFileHeader(bytes, size);
    if (!file) {
        return base::Unexpected{file.error()};
    }
    const DibHeader& d = file->dib;
    Layout l;
    l.width = d.width;
    l.height = d.height;
    l.topDown = d.topDown;
    l.bitCount = d.bitCount;
    l.compression = d.compression;
    std::uint32_t coloursUsed = d.coloursUsed;
    const std::uint32_t entrySize = d.colourEntrySize;
    if (d.planes != 1) {
        return base::Unexpected{"the BMP's plane count is " + std::to_string(d.planes) + ", not 1"};
    }
    if (l.width <= 0 || l.height <= 0) {
        return base::Unexpected{"the BMP has no pixels (" + std::to_string(l.width) + " x " +
                                std::to_string(l.height) + ")"};
    }
    // Both factors fit in 32 bits, so the 64-bit product cannot overflow.
    if (l.width * l.height > CSurface::kMaxSurfacePixels) {
        return base::Unexpected{"the BMP's size is beyond any surface"};
    }
    const std::uint8_t* h = bytes + kBmpFileHeaderSize;
    std::size_t tableAt = kBmpFileHeaderSize + d.headerSize;
    // An embedded picture brings its own depth and colours, so the checks of masks, table and row
    // lengths below are skipped.
    if (l.compression == kJpeg || l.compression == kPng) {
        if (file->pixelOffset >= size) {
            return base::Unexpected{"the BMP's embedded picture lies outside the file"};
        }
        l.pixelsAt = file->pixelOffset;
        return l;
    }
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        if (l.bitCount != 16 && l.bitCount != 32) {
            return base::Unexpected{"the BMP's colour masks need 16 or 32 bits per pixel"};
        }
        // Masks follow a 40-byte header and sit inside the longer ones.
        if (tableAt + 12 > size && d.headerSize < 52) {
            return base::Unexpected{"the BMP's colour masks are cut short"};
        }
        const std::uint8_t* m = d.headerSize >= 52 ? h + 40 : bytes + tableAt;
        l.masks[0] = ReadLe32(m);
        l.masks[1] = ReadLe32(m + 4);
        l.masks[2] = ReadLe32(m + 8);
        // Separate masks push the colour table and the default pixel position back, by four masks
        // with alpha and three without. The alpha mask itself is not read.
        if (d.headerSize == 40) {
            tableAt += l.compression == kAlphaBitFields ? 16 : 12;
        }
        for (const std::uint32_t mask : l.masks) {
            if (!Channel(mask).Contiguous() || (l.bitCount == 16 && mask > 0xFFFF)) {
                return base::Unexpected{"the BMP's colour masks are not runs of bits"};
            }
        }
        // The masks must not share bits, or one bit of a pixel would feed two channels.
        if ((l.masks[0] & l.masks[1]) || (l.masks[1] & l.masks[2]) || (l.masks[0] & l.masks[2])) {
            return base::Unexpected{"the BMP's colour masks overlap"};
        }
    } else if (l.compression == kRle8 || l.compression == kRle4) {
        if (l.topDown || l.bitCount != (l.compression == kRle8 ? 8u : 4u)) {
            return base::Unexpected{"the BMP's run-length data need bottom-up rows of " +
                                    std::string(l.compression == kRle8 ? "8" : "4") + " bits"};
        }
    } else if (l.compression != kRgb) {
        return base::Unexpected{"the BMP's compression " + std::to_string(l.compression) +
                                " is not known"};
    } else if (l.bitCount == 16) {
        // Without masks of its own, a 16-bit pixel has five bits for each channel and its top bit
        // is ignored.
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x03E0;
        l.masks[2] = 0x001F;
    } else if (l.bitCount == 32) {
        l.masks[0] = 0x00FF0000;
        l.masks[1] = 0x0000FF00;
        l.masks[2] = 0x000000FF;
    }
    switch (l.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
            // Zero stands for a full table, and a count beyond what the depth can index is treated
            // the same way: 300 at 8 bits becomes 256.
            if (coloursUsed == 0 || coloursUsed > (1u << l.bitCount)) {
                coloursUsed = 1u << l.bitCount;
            }
            if (!ReadColours(bytes, size, tableAt, coloursUsed, entrySize, l)) {
                return base::Unexpected{"the BMP's colour table is cut short"};
            }
            break;
        case 16:
        case 24:
        case 32:
            break;
        default:
            return base::Unexpected{"the BMP's " + std::to_string(l.bitCount) +
                                    " bits per pixel are not known"};
    }
    // The file's pixel offset decides; a missing or impossible one means "after the table".
    l.pixelsAt = tableAt + static_cast<std::size_t>(l.bitCount <= 8 ? coloursUsed : 0) * entrySize;
    if (file->pixelOffset >= kBmpFileHeaderSize + d.headerSize && file->pixelOffset < size) {
        l.pixelsAt = file->pixelOffset;
    }
    // Keeps the subtraction of pixelsAt from the size, here and in DecodeLayout, from wrapping.
    if (l.pixelsAt >= size) {
        return base::Unexpected{"the BMP has no pixel data"};
    }
    if (l.compression == kRgb || l.compression == kBitFields || l.compression == kAlphaBitFields) {
        // Every row must be there before any pixel is allocated; only the last row's padding
        // may be missing, as some writers leave it out.
        const std::uint64_t stride =
            ((static_cast<std::uint64_t>(l.width) * l.bitCount + 31) / 32) * 4;
        const std::uint64_t lastRow = (static_cast<std::uint64_t>(l.width) * l.bitCount + 7) / 8;
        // Two rows of 3 pixels at 24 bits need 12 + 9 = 21 bytes, not 24.
        if (stride * static_cast<std::uint64_t>(l.height - 1) + lastRow > size - l.pixelsAt) {
            return base::Unexpected{"the BMP's pixel rows are cut short"};
        }
    }
    return l;
}

// Expects a Layout that ReadLayout accepted for these same bytes. Running out of memory comes back
// as an error, not an exception.
PictureResult DecodeLayout(const std::uint8_t* bytes, std::size_t size, const Layout& l,
                           base::MemoryBudget* budget) {
    const std::uint8_t* data = bytes + l.pixelsAt;
    const std::size_t available = size - l.pixelsAt;
    DecodedPicture picture;
    try {
        if (l.compression == kJpeg || l.compression == kPng) {
            auto inner = (l.compression == kJpeg ? OpenJpeg : OpenPng)(data, available, budget);
            if (!inner) {
                return base::Unexpected{"the BMP's embedded picture: " + inner.error()};
            }
            auto frame = inner.value()->Frame(0);
            // The BMP header's size has already been checked against the surface limit, so an
            // embedded picture must match it exactly.
            if (frame && (frame->width != l.width || frame->height != l.height)) {
                return base::Unexpected{"the BMP's embedded picture is not of the BMP's size"};
            }
            return frame;
        }
        if (l.compression == kRle8 || l.compression == kRle4) {
            if (!DecodeRle(data, available, l, budget, picture)) {
                return base::Unexpected{picture.reservation.Held()
                                            ? "the BMP's run-length data stop before the last row"
                                            : "the memory budget refuses the BMP's pixels"};
            }
        } else {
            if (!ReservePicturePixels(picture, l.width, l.height, budget)) {
                return base::Unexpected{"the memory budget refuses the BMP's pixels"};
            }
            picture.pixels.resize(static_cast<std::size_t>(l.width * l.height));
            DecodeRows(data, l, picture);
        }
    } catch (const std::bad_alloc&) {
        return base::Unexpected{"the BMP is too large for the memory left"};
    }
    picture.width = static_cast<std::int32_t>(l.width);
    picture.height = static_cast<std::int32_t>(l.height);
    return picture;
}

// Holds the checked Layout by value but only points to the bytes and the budget. No pixels are
// cached: each call of Frame decodes again.
class BmpPictureReader final : public PictureReader {
  public:
    BmpPictureReader(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget,
                     const Layout& layout)
        : bytes_(bytes), size_(size), budget_(budget), layout_(layout) {}
    PictureFormat Format() const override { return PictureFormat::kBmp; }
    std::int32_t FrameCount() const override { return 1; }
    PictureResult Frame(std::int32_t index) override {
        if (index != 0) {
            return base::Unexpected{"a still picture has only frame 0"};
        }
        return DecodeLayout(bytes_, size_, layout_, budget_);
    }

  private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    base::MemoryBudget* budget_;
    Layout layout_;
};

}  // namespace

// Success means that the header and layout are sound; damaged run-length or embedded data show up
// only when the frame is decoded.
OpenedPicture OpenBmp(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    auto layout = ReadLayout(bytes, size);
    if (!layout) {
        return base::Unexpected{layout.error()};
    }
    return std::unique_ptr<PictureReader>(
        std::make_unique<BmpPictureReader>(bytes, size, budget, layout.value()));
}

}  // namespace velmora::render
