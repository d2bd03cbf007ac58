#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jerror.h>
#include <jpeglib.h>

#include "render/picture_decoder.h"
#include "render/vector_clones.h"

namespace velmora::render {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void ExitOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void IgnoreMessage(j_common_ptr /*info*/) {}

// Data that end early are a truncated picture, not one to fill with grey: without this a few
// hundred bytes would buy an hour of decoding a 16384 x 16384 header's worth of blank rows.
void FailOnTruncation(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        ExitOnError(info);
    }
}

// Huffman-coded data spend at least one bit on every 8 x 8 block of the full-resolution
// component in the scans that cover it, so a byte of the file holds at most 512 pixels.
// Arithmetic coding has no such floor; its sequential pictures are bounded by their rows alone.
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
// width and height swapped for 5 ... 8.
void ApplyOrientation(DecodedPicture& picture, int orientation) {
    if (orientation <= 1) {
        return;
    }
    const std::int64_t w = picture.width;
    const std::int64_t h = picture.height;
    const bool swapped = orientation >= 5;
    const std::int64_t ow = swapped ? h : w;
    const std::int64_t oh = swapped ? w : h;
    PixelStore turned(static_cast<std::size_t>(ow * oh));
    for (std::int64_t y = 0; y < oh; ++y) {
        std::uint32_t* out = turned.data() + y * ow;
        for (std::int64_t x = 0; x < ow; ++x) {
            std::int64_t sx = x;
            std::int64_t sy = y;
            switch (orientation) {
                case 2:
                    sx = w - 1 - x;
                    break;
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case 4:
                    sy = h - 1 - y;
                    break;
                case 5:
                    sx = y;
                    sy = x;
                    break;
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                default:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // 8
            }
            out[x] = picture.pixels[static_cast<std::size_t>(sy * w + sx)];
        }
    }
    picture.pixels = std::move(turned);
    picture.width = static_cast<std::int32_t>(ow);
    picture.height = static_cast<std::int32_t>(oh);
}

// The pixels grow a doubling number of rows at a time, never past the picture, so a picture
// whose data stop short has held about its decoded part.
void GrowToRow(PixelStore& pixels, std::size_t row, std::size_t width, std::size_t height) {
    const std::size_t needed = (row + 1) * width;
    if (pixels.capacity() < needed) {
        pixels.reserve(std::min(height, std::max<std::size_t>(2 * (row + 1), 16)) * width);
    }
    pixels.resize(needed);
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

// Runs the decompression; no C++ object with a destructor lives in this frame, since an error
// leaves it by longjmp.
bool Decompress(jpeg_decompress_struct& info, ErrorManager& errors, const std::uint8_t* bytes,
                std::size_t size, base::MemoryBudget* budget, DecodedPicture& picture,
                std::vector<std::uint8_t>& cmykRow) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    // The saved segments live in the image's memory pool, which finishing the decompression frees.
    const int orientation = ExifOrientation(info);
    const std::uint64_t declared = static_cast<std::uint64_t>(info.image_width) * info.image_height;
    if ((!info.arith_code || info.progressive_mode) && declared > size * kMostPixelsPerByte) {
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const auto width = static_cast<std::int64_t>(info.output_width);
    const auto height = static_cast<std::int64_t>(info.output_height);
    if (!ReservePicturePixels(picture, width, height, budget)) {
        return false;
    }
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    if (cmyk) {
        cmykRow.resize(static_cast<std::size_t>(width) * 4);
    }
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        GrowToRow(picture.pixels, info.output_scanline, static_cast<std::size_t>(width),
                  static_cast<std::size_t>(height));
        std::uint32_t* out =
            picture.pixels.data() + static_cast<std::size_t>(info.output_scanline) * width;
        JSAMPROW row = cmyk ? cmykRow.data() : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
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
    ApplyOrientation(picture, orientation);
    return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture,
                base::MemoryBudget* budget) {
    picture = DecodedPicture{};
    if (bytes == nullptr || size == 0) {
        return false;
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitOnError;
    errors.base.output_message = IgnoreMessage;
    errors.base.emit_message = FailOnTruncation;
    jpeg_create_decompress(&info);
    std::vector<std::uint8_t> cmykRow;
    bool ok = false;
    try {
        ok = Decompress(info, errors, bytes, size, budget, picture, cmykRow);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    jpeg_destroy_decompress(&info);
    if (!ok) {
        picture = DecodedPicture{};
    }
    return ok;
}

}  // namespace velmora::render
