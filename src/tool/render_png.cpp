/*
 * Turns a surface into a PNG file through libpng. WritePng refuses an empty surface and hands
 * WriteRows to base::WriteFileReplacing, which supplies the open file; WriteRows answers with a
 * bool and leaves the cause of a failure in errno.
 */
#include "tool/render_png.h"

#include "base/output_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace velmora::tool {

namespace {

bool WriteRows(const render::CSurface& surface, std::FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        errno = ENOMEM;
        return false;
    }
    // Built before setjmp: a libpng error jumps back there, and a vector made after that point
    // would be skipped without its destructor running.
    std::vector<png_byte> row(static_cast<size_t>(surface.Width()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;  // errno tells what the write met
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.Width()),
                 static_cast<png_uint_32>(surface.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < surface.Height(); ++y) {
        const uint32_t* pixels = surface.Row(y);
        for (int32_t x = 0; x < surface.Width(); ++x) {
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts cut off
            // the rest, so 0x00336699 becomes the bytes 33 66 99.
            row[3 * x] = static_cast<png_byte>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(pixels[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::ferror(file) == 0;
}

}  // namespace

std::string WritePng(const render::CSurface& surface, const std::filesystem::path& path) {
    if (surface.IsEmpty()) {
        return "there is no picture to write to " + path.string();
    }
    auto failed = base::WriteFileReplacing(
        path, [&surface](std::FILE* file) { return WriteRows(surface, file); });
    return failed.value_or("");
}

}  // namespace velmora::tool
