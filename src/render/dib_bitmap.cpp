/*
 * Turns JPEG, BMP, GIF and packed-bitmap bytes into one in-memory form, a 40-byte header with a
 * colour table beside bottom-up padded rows, and reads, draws or converts that form to icons.
 * Loads go through LoadImageBytes, which frees the old picture, picks a route by content and ends
 * in ParsePackedDIB; even CreateBlank builds a packed bitmap and loads it. A GIF is first expanded
 * into a store of equal-sized frames, and drawing copies the wanted frame over the header and
 * pixel store. Pixel access runs through a reference-counted context that hides depth, row order
 * and palette lookup. A failed load leaves the bitmap empty with the code kept in result.
 */
#include "render/dib_bitmap.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "base/input_file.h"
#include "render/bmp_header.h"
#include "render/gif_decoder.h"
#include "render/picture_decoder.h"
#include "render/surface.h"

namespace velmora::render {

namespace {

// Stores the value byte by byte, lowest first, so the header layout depends on neither the host's
// byte order nor the alignment of p: 40 becomes 28 00 00 00 in hex.
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Returns 0 for depths above 8 bits, which ParsePackedDIB takes as no colour table between header
// and pixels.
std::int32_t DefaultColours(std::int32_t bitCount) {
    switch (bitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

// ReadRow and WriteRow treat every depth they have no case for as 32-bit, so a depth added here
// needs its own case in both.
bool SupportedBitCount(std::int32_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// Largest pixel store a bitmap may have: as many bytes as the largest surface.
constexpr std::uint64_t kMaxPixelBytes =
    static_cast<std::uint64_t>(CSurface::kMaxSurfacePixels) * 4;

// A 5-bit channel on the 0 ... 255 scale, rounded.
constexpr std::uint32_t Widen5(std::uint32_t v) {
    // Adding 15, half of the divisor rounded down, rounds to nearest: 16 gives 4095 / 31 = 132 and
    // 31 gives 255. Each widened value shifted right by 3 gives the 5-bit value back (132 >> 3 =
    // 16), so a 16-bit pixel survives being read and written again.
    return (v * 255 + 15) / 31;
}

}  // namespace

// The bitmap's pixels seen as 0x00RRGGBB rows, top row first.
class CDIBitmap::DibContext final : public CDrawContext {
  public:
    explicit DibContext(CDIBitmap& owner) : dib(owner) {}
    std::int32_t Width() const override { return dib.Width(); }
    std::int32_t Height() const override { return dib.Height(); }

    // Nothing is clamped here: the caller must keep y within the height and x to x + n - 1 within
    // the width, and the bitmap must be loaded.
    void ReadRow(std::int32_t x, std::int32_t y, std::int32_t n,
                 std::uint32_t* out) const override {
        const std::uint8_t* row = StoredRow(y);
        const std::uint8_t* table = dib.ColourTable();
        // Table entries are stored blue, green, red and a fourth byte that is ignored, hence the
        // reversed order when the value is put together.
        auto entry = [table](std::uint32_t i) {
            const std::uint8_t* e = table + 4 * i;
            return static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[1]) << 8 |
                   e[0];
        };
        switch (dib.BitCount()) {
            case 1:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::int32_t c = x + i;
                    // The leftmost pixel is the highest bit. Column 10 is in byte 10 >> 3 = 1, at
                    // bit 7 - (10 & 7) = 5.
                    out[i] = entry((row[c >> 3] >> (7 - (c & 7))) & 1);
                }
                break;
            case 4:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::int32_t c = x + i;
                    // Two pixels share a byte, the even column in the high half: column 4 is the
                    // high half of byte 2, column 5 the low half.
                    out[i] = entry((c & 1) ? row[c >> 1] & 15 : row[c >> 1] >> 4);
                }
                break;
            case 8: {
                // The whole table is converted once per call, so the pixel loop is a single
                // lookup. All 256 entries exist even for a shorter colour table, because
                // ParsePackedDIB fills the rest of the block with zeros.
                std::array<std::uint32_t, 256> rgb;
                for (std::uint32_t i = 0; i < 256; ++i) {
                    rgb[i] = entry(i);
                }
                for (std::int32_t i = 0; i < n; ++i) {
                    out[i] = rgb[row[x + i]];
                }
                break;
            }
            case 16:
                for (std::int32_t i = 0; i < n; ++i) {
                    // Five bits per channel with red on top; the highest bit of the word is
                    // ignored.
                    const std::uint32_t v = ReadLe16(row + 2 * (x + i));
                    const std::uint32_t r = (v >> 10) & 31;
                    const std::uint32_t g = (v >> 5) & 31;
                    const std::uint32_t b = v & 31;
                    out[i] = Widen5(r) << 16 | Widen5(g) << 8 | Widen5(b);
                }
                break;
            case 24:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint8_t* p = row + 3 * (x + i);
                    out[i] = static_cast<std::uint32_t>(p[2]) << 16 |
                             static_cast<std::uint32_t>(p[1]) << 8 | p[0];
                }
                break;
            default:
                for (std::int32_t i = 0; i < n; ++i) {
                    std::uint32_t v;
                    // memcpy avoids an unaligned or aliased read. It relies on a little-endian
                    // host, where the stored blue, green, red, spare bytes load as a value with
                    // red in bits 16 to 23; the mask then drops the spare byte.
                    std::memcpy(&v, row + 4 * (x + i), 4);
                    out[i] = v & 0x00FFFFFFu;
                }
                break;
        }
    }

    // Has the same preconditions as ReadRow. Colours are reduced to what the depth can hold, so
    // reading a pixel back may give a different value from the one written.
    void WriteRow(std::int32_t x, std::int32_t y, std::int32_t n,
                  const std::uint32_t* in) override {
        std::uint8_t* row = StoredRow(y);
        switch (dib.BitCount()) {
            case 1:
            case 4:
            case 8:
                for (std::int32_t i = 0; i < n; ++i) {
                    // Indexed pixels are matched one by one against the palette, a search per
                    // pixel, which makes this far dearer than the deeper formats.
                    WriteIndex(row, x + i, Nearest(in[i]));
                }
                break;
            case 16:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint32_t v = in[i];
                    // Keeps the top five bits of each channel by truncation: red from bits 19 to
                    // 23, green from 11 to 15, blue from 3 to 7. The highest bit of the word is
                    // written as 0.
                    PutLe16(row + 2 * (x + i),
                            static_cast<std::uint16_t>(((v >> 19) & 31) << 10 |
                                                       ((v >> 11) & 31) << 5 | ((v >> 3) & 31)));
                }
                break;
            case 24:
                for (std::int32_t i = 0; i < n; ++i) {
                    std::uint8_t* p = row + 3 * (x + i);
                    p[0] = static_cast<std::uint8_t>(in[i]);
                    p[1] = static_cast<std::uint8_t>(in[i] >> 8);
                    p[2] = static_cast<std::uint8_t>(in[i] >> 16);
                }
                break;
            default:
                for (std::int32_t i = 0; i < n; ++i) {
                    const std::uint32_t v = in[i] & 0x00FFFFFFu;
                    std::memcpy(row + 4 * (x + i), &v, 4);
                }
                break;
        }
    }

  private:
    // Converts a top-first row number into the bottom-first store: with a height of 3, y = 0 lies
    // at 2 * stride and y = 2 at offset 0.
    std::uint8_t* StoredRow(std::int32_t y) const {
        return dib.pixelStore.data() +
               static_cast<std::size_t>(dib.Height() - 1 - y) * dib.Stride();
    }

    std::uint32_t Nearest(std::uint32_t rgb) const {
        const auto r = static_cast<std::uint8_t>(rgb >> 16);
        const auto g = static_cast<std::uint8_t>(rgb >> 8);
        const auto b = static_cast<std::uint8_t>(rgb);
        if (dib.palette) {
            return static_cast<std::uint32_t>(dib.palette->NearestIndex(r, g, b));
        }
        CDIBPalette table;
        table.CreateFromDIB(dib);
        return static_cast<std::uint32_t>(table.NearestIndex(r, g, b));
    }

    // Below 8 bits a byte holds several pixels, so it is read, masked and written back to keep the
    // neighbours. For column 10 at 1 bit the mask is 0x80 >> 2 = 0x20 in byte 1.
    void WriteIndex(std::uint8_t* row, std::int32_t c, std::uint32_t index) const {
        switch (dib.BitCount()) {
            case 1: {
                const auto mask = static_cast<std::uint8_t>(0x80 >> (c & 7));
                row[c >> 3] =
                    static_cast<std::uint8_t>((row[c >> 3] & ~mask) | (index & 1 ? mask : 0));
                break;
            }
            case 4:
                row[c >> 1] =
                    (c & 1) ? static_cast<std::uint8_t>((row[c >> 1] & 0xF0) | (index & 15))
                            : static_cast<std::uint8_t>((row[c >> 1] & 0x0F) | (index & 15) << 4);
                break;
            default:
                row[c] = static_cast<std::uint8_t>(index);
                break;
        }
    }

    CDIBitmap& dib;
};

CDIBitmap::CDIBitmap() = default;

CDIBitmap::~CDIBitmap() {
    FreeDIB();
}

// The dimensions, depth and colour count are decoded from the header block on each call rather
// than cached, so they follow whatever ParsePackedDIB or SelectFrame copied there. FreeDIB zeroes
// the block, and all of them then read 0.
std::int32_t CDIBitmap::Width() const {
    return static_cast<std::int32_t>(ReadLe32(header.data() + 4));
}
std::int32_t CDIBitmap::Height() const {
    return static_cast<std::int32_t>(ReadLe32(header.data() + 8));
}
std::int32_t CDIBitmap::BitCount() const {
    return ReadLe16(header.data() + 14);
}
std::int32_t CDIBitmap::ColoursUsed() const {
    return static_cast<std::int32_t>(ReadLe32(header.data() + 32));
}

std::uint32_t CDIBitmap::PixelAt(std::int32_t x, std::int32_t y) const {
    // DibContext needs a mutable reference because it can also write; only ReadRow is used here,
    // so the bitmap stays unchanged. The context is a local one and leaves the AcquireDC count
    // alone. Like ReadRow, this checks no ranges.
    DibContext context(const_cast<CDIBitmap&>(*this));
    std::uint32_t value = 0;
    context.ReadRow(x, y, 1, &value);
    return value;
}

// Ends the life of the shared context whatever its count, so a pointer from AcquireDC must not be
// used after this or after a new load. The memory budget, result and kind are kept.
void CDIBitmap::FreeDIB() {
    dc.reset();
    dcCount = 0;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // Both stores go this way before their reservations are reset, so the budget is not credited
    // for memory still held.
    std::vector<std::uint8_t>().swap(pixelStore);
    std::fill(header.begin(), header.end(), 0);
    palette.reset();
    std::vector<std::uint8_t>().swap(frames);
    pixelReservation.Reset();
    frameReservation.Reset();
    frameCount = 0;
    frameSize = 0;
    loadedFrame = -1;
    stride = 0;
}

// Common exit of failed loads: whatever a load had already set up, such as header, palette or
// frames, is dropped, so IsLoaded() is false afterwards.
std::int32_t CDIBitmap::Fail(std::int32_t code) {
    FreeDIB();
    return result = code;
}

std::int32_t CDIBitmap::CreateBlank(std::int32_t width, std::int32_t height,
                                    std::int32_t bitCount) {
    if (width <= 0 || height <= 0 || !SupportedBitCount(bitCount)) {
        return Fail(dib_result::kNotMade);
    }
    const std::uint64_t rowBytes = DibStride(width, bitCount);
    if (rowBytes * static_cast<std::uint64_t>(height) > kMaxPixelBytes) {
        return Fail(dib_result::kNotMade);
    }
    std::vector<std::uint8_t> packed;
    try {
        // 1068 bytes hold the 40-byte header and the largest colour table, 256 * 4 = 1024, so the
        // buffer is long enough at every supported depth.
        packed.assign(1068 + rowBytes * static_cast<std::uint64_t>(height), 0x14);
    } catch (const std::bad_alloc&) {
        return Fail(dib_result::kNotMade);
    }
    std::uint8_t* h = packed.data();
    std::memset(h, 0, 44);
    PutLe32(h, 40);
    PutLe32(h + 4, static_cast<std::uint32_t>(width));
    PutLe32(h + 8, static_cast<std::uint32_t>(height));
    PutLe16(h + 12, 1);
    PutLe16(h + 14, static_cast<std::uint16_t>(bitCount));
    const std::int32_t colours = DefaultColours(bitCount);
    PutLe32(h + 24, bitCount == 8 ? 11808 : 0);
    PutLe32(h + 28, bitCount == 8 ? 11808 : 0);
    PutLe32(h + 32, static_cast<std::uint32_t>(colours));
    PutLe32(h + 36, colours != 0 ? static_cast<std::uint32_t>(colours) : 1);
    // Going through the ordinary loader gives a blank bitmap the same palette, budget reservation
    // and header clean-up as a loaded one.
    return LoadImageBytes(packed.data(), packed.size());
}

std::int32_t CDIBitmap::LoadImageFile(const std::string& path) {
    // Freed before the read, so an unreadable file also leaves the bitmap empty rather than
    // showing the previous picture.
    FreeDIB();
    auto bytes = base::ReadRegularFile(path);
    if (!bytes) {
        return result = dib_result::kNoFile;
    }
    return LoadImageBytes(bytes->data(), bytes->size());
}

std::int32_t CDIBitmap::LoadImageBytes(const std::uint8_t* bytes, std::size_t size) {
    // The old picture goes before the bytes are looked at, so they must not point into this
    // bitmap's own pixels, header or frames.
    FreeDIB();
    if (bytes == nullptr) {
        return Fail(dib_result::kNotMade);
    }
    switch (SniffPictureFormat(bytes, size)) {
        case PictureFormat::kJpeg: {
            CSurface picture;
            picture.SetMemoryBudget(budget);
            const std::int32_t code = picture.LoadPictureBytes(bytes, size, 0);
            if (code != 0) {
                return Fail(code);
            }
            std::vector<std::uint8_t> packed;
            if (picture.ToPackedDIB(packed) != 0) {
                return Fail(dib_result::kNoFile);
            }
            // A second pass over the converted picture, now as a packed bitmap. The bytes belong
            // to the local vector, so the FreeDIB at the start of that call does not touch them.
            return LoadImageBytes(packed.data(), packed.size());
        }
        case PictureFormat::kBmp:
            // The file header's pixel offset is not used: the pixels follow the colour table.
            if (size < kBmpFileHeaderSize) {
                return Fail(dib_result::kNotMade);
            }
            bytes += kBmpFileHeaderSize;
            size -= kBmpFileHeaderSize;
            break;
        case PictureFormat::kGif: {
            // Set only while no kind has been chosen; a kind that is already there stays as it is.
            // SelectFrame switches frames for kAnimatedPicture alone.
            if (kind == kNothingLoaded) {
                kind = kAnimatedPicture;
            }
            const std::int32_t code = LoadGIFFrames(bytes, size);
            if (code != 0) {
                return Fail(code);
            }
            // Each stored frame is itself a header block followed by pixels, so the first one is
            // parsed like any packed bitmap. This fills the header, palette and pixel store, and
            // loadedFrame = 0 then records that no copy is needed for frame 0.
            const std::int32_t parsed = ParsePackedDIB(frames.data(), frameSize);
            if (parsed != 0) {
                return Fail(parsed);
            }
            loadedFrame = 0;
            return result = dib_result::kDone;
        }
        // A well-formed PNG is refused in ParsePackedDIB: its width field sits at offset 16, where
        // the compression word is read, and is never 0, so the result is kCompressed.
        case PictureFormat::kPng:
        case PictureFormat::kUnknown:
            break;  // taken as a packed bitmap
    }
    if (kind == kNothingLoaded) {
        kind = kStillPicture;
    }
    const std::int32_t code = ParsePackedDIB(bytes, size);
    if (code != 0) {
        return Fail(code);
    }
    return result = dib_result::kDone;
}

// Expects a freshly freed bitmap, apart from the frame store of a GIF. It returns a code without
// cleaning up, so a caller has to pass a failure to Fail.
std::int32_t CDIBitmap::ParsePackedDIB(const std::uint8_t* bytes, std::size_t size) {
    if (size < kInfoHeaderSize) {
        return dib_result::kNotMade;
    }
    // The compression word is read where an info header keeps it, whatever length the header
    // gives itself: a core header whose colour table holds bytes there is refused as compressed,
    // as Works made against this rule expect.
    if (ReadLe32(bytes + 16) != bmp_compression::kRgb) {
        return dib_result::kCompressed;
    }
    auto read = ReadDibHeader(bytes, size);
    if (!read) {
        return dib_result::kNotMade;
    }
    const DibHeader& dib = read.value();
    // Longer headers (with masks or colour spaces) and top-down rows are left to the general
    // decoder rather than read at the wrong offsets.
    const auto width = static_cast<std::int32_t>(dib.width);
    const auto height = static_cast<std::int32_t>(dib.height);
    const auto bitCount = static_cast<std::int32_t>(dib.bitCount);
    if (dib.headerSize != kInfoHeaderSize || dib.topDown || width <= 0 || height <= 0 ||
        !SupportedBitCount(bitCount)) {
        return dib_result::kNotMade;
    }
    // A stored count of 0 stands for the full table of the depth, 16 entries at 4 bits for
    // instance. The count is needed above 8 bits too, because a table given there still lies
    // before the pixels and has to be skipped.
    std::uint32_t colours = dib.coloursUsed;
    if (colours == 0) {
        colours = static_cast<std::uint32_t>(DefaultColours(bitCount));
    }
    // The header block has room for 256 entries; this bound keeps the table copy below inside it.
    if (bitCount <= 8 && colours > 256) {
        return dib_result::kNotMade;
    }
    const std::uint64_t rowBytes = DibStride(width, bitCount);
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
    // Example: a 5 x 3 picture at 24 bits has rows of 15 bytes padded to 16, so 48 pixel bytes.
    // Without a colour table they start at 40, and the input must be at least 88 bytes long; extra
    // bytes at the end are ignored.
    const std::uint64_t pixelStart = kInfoHeaderSize + 4 * static_cast<std::uint64_t>(colours);
    if (pixelBytes > kMaxPixelBytes || pixelStart + pixelBytes > size) {
        return dib_result::kNotMade;  // cut short: no partial picture
    }
    std::memcpy(header.data(), bytes, kInfoHeaderSize);
    // The stored copy gets the resolved colour count and the computed pixel size in place of what
    // the input said, so ColoursUsed() is not 0 for an indexed picture.
    PutLe32(header.data() + 32, colours);
    PutLe32(header.data() + 20, static_cast<std::uint32_t>(pixelBytes));
    stride = static_cast<std::uint32_t>(rowBytes);
    if (bitCount <= 8) {
        std::fill(header.begin() + kInfoHeaderSize, header.end(), 0);
        std::memcpy(header.data() + kInfoHeaderSize, bytes + kInfoHeaderSize, 4 * colours);
        // The palette is made from this object's header and colour table, so both must be in place
        // first.
        if (!SelectPaletteInto(nullptr)) {
            return dib_result::kNotMade;
        }
    }
    // Reserved before the allocation, so a refusal by the budget costs no memory. A failure after
    // this point returns the reservation through FreeDIB in Fail.
    pixelReservation = base::BudgetReservation(budget, pixelBytes);
    if (!pixelReservation.Held()) {
        return dib_result::kNotMade;
    }
    try {
        pixelStore.assign(bytes + pixelStart, bytes + pixelStart + pixelBytes);
    } catch (const std::bad_alloc&) {
        return dib_result::kNotMade;
    }
    // For a GIF, frameSize is already the size of a whole frame block, which SelectFrame uses as
    // its step through the store; it must not be replaced by the pixel size.
    if (frames.empty()) {
        frameSize = static_cast<std::uint32_t>(pixelBytes);
    }
    if (bitCount <= 8) {
        RemapToPalette();
    }
    return dib_result::kDone;
}

std::int32_t CDIBitmap::LoadGIFFrames(const std::uint8_t* bytes, std::size_t size) {
    try {
        CGifDecoder decoder;
        std::int32_t count = 0;
        // First pass without a pixel buffer: it yields the frame count and dimensions, from which
        // the store is sized before any pixels are kept.
        decoder.DecodeGIF(bytes, size, nullptr, 0, kMostGifFrames, count, nullptr);
        // A file none of whose images decodes is no picture.
        if (count <= 0 || decoder.FrameWidth() <= 0 || decoder.FrameHeight() <= 0 ||
            decoder.DecodedImages() == 0) {
            return dib_result::kNotMade;
        }
        const std::uint64_t pixelBytes =
            static_cast<std::uint64_t>(decoder.FrameHeight()) * decoder.FrameStride();
        // Every frame takes one block of the same size. With a stride of 100 and 50 rows that is
        // 1064 + 5000 = 6064 bytes, so frame 3 begins at 18192.
        const std::uint64_t blockBytes = kHeaderBlockSize + pixelBytes;
        // A frame the first image's data could not fill is not worth its store either.
        if (blockBytes * static_cast<std::uint64_t>(count) > kMaxFrameStoreBytes ||
            !decoder.FrameReachable()) {
            return dib_result::kGifTooLarge;
        }
        frameReservation = base::BudgetReservation(budget, blockBytes * count);
        if (!frameReservation.Held()) {
            return dib_result::kGifTooLarge;
        }
        try {
            frames.resize(blockBytes * static_cast<std::uint64_t>(count));
        } catch (const std::bad_alloc&) {
            return dib_result::kGifTooLarge;
        }
        // One working buffer and one header block serve all frames and are not cleared in between:
        // each decode works on what the previous one left. The frames must therefore be decoded in
        // order, and each is copied to the store before the next changes the buffer.
        std::vector<std::uint8_t> pixels(pixelBytes, 0);
        std::array<std::uint8_t, kHeaderBlockSize> block{};
        std::int32_t seen = 0;
        decoder.DecodeGIF(bytes, size, pixels.data(), pixels.size(), 0, seen, block.data());
        for (std::int32_t i = 0; i < count; ++i) {
            if (i > 0) {
                decoder.DecodeNextGIFFrame(pixels.data(), pixels.size(), i, block.data());
            }
            std::uint8_t* frame = frames.data() + blockBytes * static_cast<std::uint64_t>(i);
            std::memcpy(frame, block.data(), kHeaderBlockSize);
            std::memcpy(frame + kHeaderBlockSize, pixels.data(), pixelBytes);
        }
        frameCount = count;
        frameSize = static_cast<std::uint32_t>(blockBytes);
        return dib_result::kDone;
    } catch (const std::exception&) {
        std::vector<std::uint8_t>().swap(frames);
        return dib_result::kGifFailed;
    }
}

// The palette is built once per picture and reused until FreeDIB drops it. The outcome of
// MakeIdentity is ignored, since a display without a palette is no failure; false means only that
// no palette could be made from the colour table.
bool CDIBitmap::SelectPaletteInto(CDrawContext* /*context*/) {
    if (!palette) {
        auto made = std::make_unique<CDIBPalette>();
        if (!made->CreateFromDIB(*this)) {
            return false;
        }
        made->MakeIdentity();
        palette = std::move(made);
    }
    return true;
}

// Rewrites stored indices to the nearest palette entry. As the first of equal colours wins, a
// table with the same colour at 3 and 7 turns pixels of 7 into 3. One-bit pictures are left alone.
bool CDIBitmap::RemapToPalette() {
    if (!palette || BitCount() > 8 || BitCount() == 1) {
        return false;
    }
    // Starts as the identity, so an index beyond the used colours keeps its value.
    std::array<std::uint8_t, 256> map{};
    for (std::size_t i = 0; i < map.size(); ++i) {
        map[i] = static_cast<std::uint8_t>(i);
    }
    const std::uint8_t* table = ColourTable();
    for (std::int32_t i = 0; i < ColoursUsed() && i < 256; ++i) {
        map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            palette->NearestIndex(table[4 * i + 2], table[4 * i + 1], table[4 * i]));
    }
    if (BitCount() == 8) {
        for (std::uint8_t& b : pixelStore) {
            b = map[b];
        }
    } else {
        for (std::uint8_t& b : pixelStore) {
            // Both pixels of a byte are mapped separately: 0x73 becomes map[7] in the high half
            // and map[3] in the low half. Padding bytes are mapped as well, which does no harm
            // because they are not shown.
            b = static_cast<std::uint8_t>(map[b >> 4] << 4 | (map[b & 15] & 15));
        }
    }
    return true;
}

// A null result is not counted, so it must not be matched by a ReleaseDC.
CDrawContext* CDIBitmap::AcquireDC() {
    if (pixelStore.empty()) {
        return nullptr;
    }
    if (!dc) {
        dc = std::make_unique<DibContext>(*this);
    }
    ++dcCount;
    return dc.get();
}

void CDIBitmap::ReleaseDC() {
    // A holder may still release after FreeDIB has zeroed the count; this keeps the count from
    // going negative.
    if (dcCount == 0) {
        return;
    }
    if (--dcCount == 0) {
        dc.reset();
    }
}

void CDIBitmap::SelectFrame(std::int32_t index) {
    if (index < 0) {
        index = 0;
    }
    if (kind != kAnimatedPicture || frameCount <= 0) {
        return;
    }
    // Wraps around, so a steadily rising counter loops the animation: with 4 frames, index 9 shows
    // frame 1.
    index %= frameCount;
    if (index == loadedFrame) {
        return;
    }
    const std::uint8_t* frame = frames.data() + static_cast<std::size_t>(frameSize) * index;
    // The header goes first because SetEntriesFromDIB reads the colour table out of it. The stride
    // and the size of the pixel store stay, as all frames have the same dimensions.
    std::memcpy(header.data(), frame, kHeaderBlockSize);
    if (palette) {
        palette->SetEntriesFromDIB(*this);
    }
    std::memcpy(pixelStore.data(), frame + kHeaderBlockSize,
                std::min<std::size_t>(pixelStore.size(), frameSize - kHeaderBlockSize));
    loadedFrame = index;
}

void CDIBitmap::DrawTo(CDrawContext* target, const Rect& destination, const Rect& source,
                       std::int32_t frameIndex) {
    if (target == nullptr || pixelStore.empty()) {
        return;
    }
    // The frame has to be in the pixel store before the context reads from it. It stays selected
    // after the draw, so PixelAt and Bits() then see this frame.
    SelectFrame(frameIndex);
    if (palette) {
        SelectPaletteInto(target);
    }
    CDrawContext* own = AcquireDC();
    // Only the position of the destination is used; the size copied is that of the source
    // rectangle.
    CopyBlock(*target, destination.x, destination.y, source.w, source.h, *own, source.x, source.y);
    ReleaseDC();
}

std::optional<IconImage> MakeIcon(std::int32_t sizeKind, std::int32_t width, std::int32_t height,
                                  CDIBitmap& dib) {
    std::int32_t w = width;
    std::int32_t h = height;
    if (sizeKind == 1) {
        w = h = 16;
    } else if (sizeKind == 2) {
        w = h = 32;
    } else if (sizeKind != 0) {
        w = h = sizeKind;
    }
    CDIBitmap icon;
    // A negative sizeKind ends here as well, since it was taken as the width and height. The blank
    // icon is made before the source context is acquired, so this return owes no ReleaseDC.
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024 || icon.CreateBlank(w, h, 24) != 0) {
        return std::nullopt;
    }
    CDrawContext* from = dib.AcquireDC();
    if (from == nullptr) {
        return std::nullopt;
    }
    CDrawContext* into = icon.AcquireDC();
    StretchBlock(*into, Rect{0, 0, w, h}, *from, Rect{0, 0, dib.Width(), dib.Height()});
    IconImage image{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * w;
        // Reading through the context gives rows top first and without padding, whatever the
        // bitmap's own layout. Its values have a zero top byte, which the loop below sets to full
        // opacity.
        into->ReadRow(0, y, w, row);
        for (std::int32_t x = 0; x < w; ++x) {
            row[x] |= 0xFF000000u;
        }
    }
    icon.ReleaseDC();
    dib.ReleaseDC();
    return image;
}

std::optional<IconImage> MakeIcon(std::int32_t sizeKind, std::int32_t width, std::int32_t height,
                                  CSurface& surface) {
    // The surface is converted into a temporary bitmap, which lasts long enough because the icon
    // holds its own copy of the pixels.
    CDIBitmap dib;
    if (surface.ToDIB(dib) != 0) {
        return std::nullopt;
    }
    return MakeIcon(sizeKind, width, height, dib);
}

}  // namespace velmora::render
