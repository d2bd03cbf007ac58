#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
// After the library header, whose configuration decides which messages exist.
#include <jerror.h>

#include "render/picture_codecs.h"
#include "render/surface.h"
#include "render/vector_clones.h"

namespace velmora::render {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];  // why the library gave up, for the reason
};

[[noreturn]] void ExitOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr /*info*/) {}

// Data that end early are a truncated picture, not one to fill with grey: without this a few
// hundred bytes would buy an hour of decoding a 16384 x 16384 header's worth of blank rows. A bad
// arithmetic code makes the library skip the rest of the scan and make its rows up the same way.
void FailOnTruncation(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 &&
        (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_ARITH_BAD_CODE)) {
        ExitOnError(info);
    }
}

// Huffman-coded data spend at least one bit on every 8 x 8 block of the full-resolution
// component in the scans that cover it, so a byte of the file holds at most 512 pixels.
// Arithmetic coding has no such floor (a run of likely decisions costs next to nothing), so a
// single-scan arithmetic picture is bounded by its decoded rows alone: its pixels and their
// reservation grow with them. A picture of several scans is buffered whole by the library from
// the start, so every such picture must meet the floor, however it is coded.
constexpr std::uint64_t kMostPixelsPerByte = 512;

// The orientation tag (0x0112) of the first Exif segment: 1 (as stored) when there is none or
// the segment is damaged, else 2 ... 8, the turns and mirrorings a camera asks the viewer for.
int ExifOrientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 ||
            std::memcmp(m->data, "Exif\0\0", 6) != 0) {
            continue;
        }
        const std::uint8_t* tiff = m->data + 6;
        const std::size_t size = m->data_length - 6;
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) {
            return 1;
        }
        auto u16 = [&](std::size_t at) {
            return little ? static_cast<std::uint32_t>(tiff[at] | tiff[at + 1] << 8)
                          : static_cast<std::uint32_t>(tiff[at] << 8 | tiff[at + 1]);
        };
        auto u32 = [&](std::size_t at) {
            return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
        };
        const std::size_t ifd = u32(4);
        if (u16(2) != 42 || ifd > size - 2) {
            return 1;
        }
        const std::uint32_t entries = u16(ifd);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(i);
            if (at + 12 > size) {
                break;
            }
            if (u16(at) == 0x0112) {
                const std::uint32_t value = u16(at + 2) == 3 ? u16(at + 8) : 0;
                return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
            }
        }
        return 1;
    }
    return 1;
}

// Turns and mirrors the decoded pixels as the orientation asks: out(x, y) = in(X, Y), with the
// width and height swapped for 5 ... 8. Mirrorings and the half turn move pixels in place; the
// quarter turns need a second store, reserved from the budget before it is allocated and taking
// the first one's place. False when the budget refuses it.
bool ApplyOrientation(DecodedPicture& picture, int orientation, base::MemoryBudget* budget) {
    const std::int64_t w = picture.width;
    const std::int64_t h = picture.height;
    std::uint32_t* pixels = picture.pixels.data();
    switch (orientation) {
        case 2:
            for (std::int64_t y = 0; y < h; ++y) {
                std::reverse(pixels + y * w, pixels + (y + 1) * w);
            }
            return true;
        case 3:
            std::reverse(pixels, pixels + w * h);
            return true;
        case 4:
            for (std::int64_t y = 0; y < h / 2; ++y) {
                std::swap_ranges(pixels + y * w, pixels + (y + 1) * w, pixels + (h - 1 - y) * w);
            }
            return true;
        case 5:
        case 6:
        case 7:
        case 8:
            break;
        default:
            return true;
    }
    base::BudgetReservation turnedBytes(budget, static_cast<std::uint64_t>(w * h) * 4);
    if (!turnedBytes.Held()) {
        return false;
    }
    PixelStore turned(static_cast<std::size_t>(w * h));
    // The output is h wide and w high: out(x, y) reads column X = (y or w - 1 - y), row
    // Y = (x or h - 1 - x).
    for (std::int64_t y = 0; y < w; ++y) {
        std::uint32_t* out = turned.data() + y * h;
        const std::int64_t sx = orientation == 5 || orientation == 6 ? y : w - 1 - y;
        const bool rowsUp = orientation == 6 || orientation == 7;
        for (std::int64_t x = 0; x < h; ++x) {
            const std::int64_t sy = rowsUp ? h - 1 - x : x;
            out[x] = pixels[sy * w + sx];
        }
    }
    picture.pixels = std::move(turned);
    picture.reservation = std::move(turnedBytes);
    picture.width = static_cast<std::int32_t>(h);
    picture.height = static_cast<std::int32_t>(w);
    return true;
}

// The pixels grow a doubling number of rows at a time, never past the picture, each growth
// reserved from the budget before it is made, so a picture whose data stop short has held and
// reserved about its decoded part. False when the budget refuses.
bool GrowToRow(DecodedPicture& picture, std::size_t row, std::size_t width, std::size_t height,
               base::MemoryBudget* budget) {
    const std::size_t needed = (row + 1) * width;
    if (picture.pixels.capacity() < needed) {
        const std::size_t rows = std::min(height, std::max<std::size_t>(2 * (row + 1), 16));
        if (!picture.reservation.GrowTo(budget, static_cast<std::uint64_t>(rows * width) * 4)) {
            return false;
        }
        picture.pixels.reserve(rows * width);
    }
    picture.pixels.resize(needed);
    return true;
}

// Adobe writes CMYK inverted; either way a colour is the ink left over.
std::uint32_t FromCmyk(const std::uint8_t* p, bool inverted) {
    std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    const std::uint32_t r = c * k / 255;
    const std::uint32_t g = m * k / 255;
    const std::uint32_t b = y * k / 255;
    return r << 16 | g << 8 | b;
}

// libjpeg-turbo sets the unused byte to 0xFF; surfaces keep it 0.
VELMORA_VECTOR_CLONES void ClearUnusedBytes(std::uint32_t* __restrict pixels, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        pixels[i] &= 0x00FFFFFFu;
    }
}

// What the header stage found: the orientation (from the Exif segment, which lives in the
// library's memory and is gone after the decompression) and the size as stored.
struct JpegHeader {
    int orientation = 1;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Runs the decompression, or with headerOnly only reads and checks the header; no C++ object
// with a destructor lives in this frame, since an error leaves it by longjmp. On failure `reason`
// tells why (the library's own message is in errors.message when it is null).
bool Decompress(jpeg_decompress_struct& info, ErrorManager& errors, const std::uint8_t* bytes,
                std::size_t size, bool headerOnly, base::MemoryBudget* budget,
                DecodedPicture& picture, JpegHeader& header, std::vector<std::uint8_t>& cmykRow,
                const char*& reason) {
    if (setjmp(errors.jump) != 0) {
        reason = nullptr;
        return false;
    }
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        reason = "the JPEG has no picture";
        return false;
    }
    header.orientation = ExifOrientation(info);
    header.width = info.image_width;
    header.height = info.image_height;
    const std::uint64_t declared = static_cast<std::uint64_t>(info.image_width) * info.image_height;
    if ((!info.arith_code || jpeg_has_multiple_scans(&info)) &&
        declared > size * kMostPixelsPerByte) {
        reason = "the JPEG claims more pixels than its data can hold";
        return false;
    }
    if (declared == 0 || declared > static_cast<std::uint64_t>(CSurface::kMaxSurfacePixels)) {
        reason = "the JPEG's size is beyond any surface";
        return false;
    }
    if (headerOnly) {
        return true;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const auto width = static_cast<std::int64_t>(info.output_width);
    const auto height = static_cast<std::int64_t>(info.output_height);
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    if (cmyk) {
        cmykRow.resize(static_cast<std::size_t>(width) * 4);
    }
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        if (!GrowToRow(picture, info.output_scanline, static_cast<std::size_t>(width),
                       static_cast<std::size_t>(height), budget)) {
            reason = "the memory budget refuses the JPEG's pixels";
            return false;
        }
        std::uint32_t* out =
            picture.pixels.data() + static_cast<std::size_t>(info.output_scanline) * width;
        JSAMPROW row = cmyk ? cmykRow.data() : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            reason = "the JPEG data stop before the last row";
            return false;
        }
        if (cmyk) {
            for (std::int64_t x = 0; x < width; ++x) {
                out[x] = FromCmyk(cmykRow.data() + 4 * x, inverted);
            }
        } else {
            ClearUnusedBytes(out, width);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

// One pass of the library over the bytes: the header alone, or the whole picture.
base::Expected<JpegHeader> RunJpeg(const std::uint8_t* bytes, std::size_t size, bool headerOnly,
                                   base::MemoryBudget* budget, DecodedPicture& picture) {
    if (bytes == nullptr || size == 0) {
        return base::Unexpected{"the JPEG is empty"};
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitOnError;
    errors.base.output_message = IgnoreMessage;
    errors.base.emit_message = FailOnTruncation;
    jpeg_create_decompress(&info);
    std::vector<std::uint8_t> cmykRow;
    JpegHeader header;
    const char* reason = "the JPEG is too large for the memory left";
    bool ok = false;
    try {
        ok = Decompress(info, errors, bytes, size, headerOnly, budget, picture, header, cmykRow,
                        reason);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    jpeg_destroy_decompress(&info);
    if (!ok) {
        return base::Unexpected{reason != nullptr
                                    ? std::string(reason)
                                    : "the JPEG is damaged: " + std::string(errors.message)};
    }
    return header;
}

PictureResult DecodeJpeg(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    DecodedPicture picture;
    auto header = RunJpeg(bytes, size, false, budget, picture);
    if (!header) {
        return base::Unexpected{header.error()};
    }
    try {
        if (!ApplyOrientation(picture, header->orientation, budget)) {
            return base::Unexpected{"the memory budget refuses the turned JPEG"};
        }
    } catch (const std::bad_alloc&) {
        return base::Unexpected{"the turned JPEG is too large for the memory left"};
    }
    return picture;
}

}  // namespace

OpenedPicture OpenJpeg(const std::uint8_t* bytes, std::size_t size, base::MemoryBudget* budget) {
    DecodedPicture none;
    auto header = RunJpeg(bytes, size, true, nullptr, none);
    if (!header) {
        return base::Unexpected{header.error()};
    }
    return OpenStill(PictureFormat::kJpeg, bytes, size, budget, DecodeJpeg);
}

}  // namespace velmora::render
