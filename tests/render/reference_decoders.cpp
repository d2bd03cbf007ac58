/*
 * Decodes PNG files and JPEG bytes with libpng and libjpeg into one packed pixel form, so that
 * tests can compare pictures pixel by pixel. Each decoder sets up its library, hands the reading
 * to a helper that holds the setjmp point, and then frees the library's structures whether the
 * read worked or not. Only after that does it pack the raw samples into pixels; a failed read
 * gives an empty optional.
 */
#include "reference_decoders.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace velmora::render::testing {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

namespace {

// A libpng error jumps back to the setjmp below and runs no destructors on the way, so the buffers
// that grow here belong to the caller.
bool ReadPngRows(png_structp png, png_infop info, FILE* file, ReferencePicture& picture,
                 std::vector<std::uint8_t>& rgba, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    // The transforms must be set before png_read_update_info. Expansion turns palette, low-bit
    // grey and tRNS data into 8-bit samples, and the filler adds opaque alpha only where there is
    // no alpha channel, so each pixel ends up as the four bytes that the buffer size counts on.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = rgba.data() + static_cast<std::size_t>(y) * width * 4;
    }
    png_read_image(png, rows.data());
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    return true;
}

}  // namespace

std::optional<ReferencePicture> ReferencePng(const std::filesystem::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    ReferencePicture picture;
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
    const bool ok = ReadPngRows(png, info, file, picture, rgba, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!ok) {
        return std::nullopt;
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint8_t* p = rgba.data() + 4 * i;
        // Rounds to nearest: c = 200 with a = 128 gives 25727 / 255 = 100; a = 255 leaves c as it
        // is and a = 0 gives black.
        auto over = [a = p[3]](std::uint32_t c) { return (c * a + 127) / 255; };
        picture.pixels[i] = over(p[0]) << 16 | over(p[1]) << 8 | over(p[2]);
    }
    return picture;
}

namespace {

// base must stay the first member: error_exit receives a pointer to it and casts that to
// JpegErrors to reach jump.
struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

bool ReadJpeg(jpeg_decompress_struct& info, JpegErrors& errors,
              const std::vector<std::uint8_t>& bytes, ReferencePicture& picture,
              std::vector<std::uint8_t>& rgb) {
    if (setjmp(errors.jump)) {
        return false;
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // libjpeg has no conversion from CMYK or YCCK to RGB, so such pictures stop here; the caller
    // still destroys the decompressor.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = static_cast<std::int32_t>(info.output_width);
    picture.height = static_cast<std::int32_t>(info.output_height);
    rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    while (info.output_scanline < info.output_height) {
        // output_scanline moves on with each row read, so it also gives the row's place in rgb.
        JSAMPROW row =
            rgb.data() + static_cast<std::size_t>(info.output_scanline) * picture.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

std::optional<ReferencePicture> ReferenceJpeg(const std::vector<std::uint8_t>& bytes) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    // libjpeg's default handler ends the process; this one returns to the setjmp in ReadJpeg
    // instead.
    errors.base.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    errors.base.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&info);
    ReferencePicture picture;
    std::vector<std::uint8_t> rgb;
    const bool ok = ReadJpeg(info, errors, bytes, picture, rgb);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        return std::nullopt;
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                            static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    return picture;
}

}  // namespace velmora::render::testing
