#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "render/picture_decoder.h"
#include "render/surface.h"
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
                std::size_t size, DecodedPicture& picture, std::vector<std::uint8_t>& cmykRow) {
    if (setjmp(errors.jump) != 0) {
        return false;
    }
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const auto width = static_cast<std::int64_t>(info.output_width);
    const auto height = static_cast<std::int64_t>(info.output_height);
    if (width <= 0 || height <= 0 || width * height > CSurface::kMaxSurfacePixels) {
        return false;
    }
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    picture.pixels.resize(static_cast<std::size_t>(width * height));
    if (cmyk) {
        cmykRow.resize(static_cast<std::size_t>(width) * 4);
    }
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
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
    return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture) {
    picture = DecodedPicture{};
    if (bytes == nullptr || size == 0) {
        return false;
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitOnError;
    errors.base.output_message = IgnoreMessage;
    jpeg_create_decompress(&info);
    std::vector<std::uint8_t> cmykRow;
    const bool ok = Decompress(info, errors, bytes, size, picture, cmykRow);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        picture = DecodedPicture{};
    }
    return ok;
}

}  // namespace velmora::render
