#pragma once

// A plain BMP file built in memory, for every test and benchmark that needs a picture of known
// pixels (the render tests build the unusual layouts with MakeBmp instead).

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::render::testing {

// A 24-bit bottom-up BMP file of width x height whose pixel (x, y) (y = 0 at the top) is
// colour(x, y) as 0x00RRGGBB.
inline std::vector<std::uint8_t> BmpFile(int width, int height,
                                         const std::function<std::uint32_t(int, int)>& colour) {
    const int stride = (width * 3 + 3) & ~3;
    const auto imageSize = static_cast<std::uint32_t>(stride * height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + static_cast<std::size_t>(imageSize));
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    out = {'B', 'M'};
    put(54 + imageSize, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(imageSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            put(colour(x, y), 3);
        }
        for (int pad = width * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    return out;
}

inline std::vector<std::uint8_t> SolidBmp(int width, int height, std::uint32_t colour) {
    return BmpFile(width, height, [colour](int, int) { return colour; });
}

}  // namespace velmora::render::testing
