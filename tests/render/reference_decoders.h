#pragma once

// Pictures decoded by the reference libraries' classic interfaces, to compare our decoders with.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora::render::testing {

struct ReferencePicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// PNG through libpng's row interface: expanded to 8-bit RGBA, then composited over black.
std::optional<ReferencePicture> ReferencePng(const std::filesystem::path& path);
// JPEG through libjpeg-turbo to RGB; none for CMYK pictures.
std::optional<ReferencePicture> ReferenceJpeg(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);

}  // namespace velmora::render::testing
