#include <png.h>

#include <cstring>

#include "render/picture_decoder.h"
#include "render/surface.h"

namespace velmora::render {

bool DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedPicture& picture) {
    picture = DecodedPicture{};
    if (bytes == nullptr || size == 0) {
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        return false;
    }
    const auto width = static_cast<std::int64_t>(image.width);
    const auto height = static_cast<std::int64_t>(image.height);
    if (width <= 0 || height <= 0 || width * height > CSurface::kMaxSurfacePixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    picture.pixels.resize(static_cast<std::size_t>(width * height));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        picture = DecodedPicture{};
        return false;
    }
    picture.width = static_cast<std::int32_t>(width);
    picture.height = static_cast<std::int32_t>(height);
    // Surfaces are opaque: each colour is composited over black.
    std::uint32_t* __restrict p = picture.pixels.data();
    const std::size_t count = picture.pixels.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = p[i];
        const std::uint32_t a = v >> 24;
        const std::uint32_t rb = ((v & 0x00FF00FFu) * a + 0x00800080u);
        const std::uint32_t g = ((v & 0x0000FF00u) * a + 0x00008000u);
        p[i] = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8 & 0x00FF00FFu) |
               ((g + ((g >> 8) & 0x0000FF00u)) >> 8 & 0x0000FF00u);
    }
    return true;
}

}  // namespace velmora::render
