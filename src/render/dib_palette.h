#pragma once

#include <cstdint>
#include <vector>

namespace velmora::render {

class CDIBitmap;

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// The logical palette of an indexed picture. On a display without a palette (every display
// here) it only mirrors the bitmap's colour table.
class CDIBPalette {
  public:
    // A palette of the bitmap's colours-used entries; false when it has no colour table.
    bool CreateFromDIB(const CDIBitmap& dib);
    // Lines the palette up with the system palette; only a palettized display has one, so this
    // reports false (nothing done).
    bool MakeIdentity();
    // Copies the colour table into the entries when the palette holds at least 256; 0 done, 1 not.
    std::int32_t SetEntriesFromDIB(const CDIBitmap& dib);
    std::int32_t GetNumColors() const { return static_cast<std::int32_t>(entries.size()); }
    // Index of the entry nearest to the colour (the first of equals).
    std::int32_t NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

    std::uint16_t version = 0x300;
    std::vector<PaletteEntry> entries;
};

}  // namespace velmora::render
