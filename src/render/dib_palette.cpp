/*
 * Fills a logical palette from a bitmap's colour table and searches it for the closest colour.
 * Matching uses squared RGB distance over whatever entries were last copied in, so a later change
 * to the bitmap's table needs another copy.
 */
#include "render/dib_palette.h"

#include "render/dib_bitmap.h"

namespace velmora::render {

bool CDIBPalette::CreateFromDIB(const CDIBitmap& dib) {
    const std::int32_t count = dib.ColoursUsed();
    if (count <= 0 || dib.BitCount() > 8) {
        return false;
    }
    entries.assign(static_cast<std::size_t>(count), PaletteEntry{});
    const std::uint8_t* table = dib.ColourTable();
    for (std::int32_t i = 0; i < count; ++i) {
        // Table entries are stored blue, green, red, reserved, so bytes 10, 20, 30, 0 become red
        // 30, green 20, blue 10.
        entries[static_cast<std::size_t>(i)] =
            PaletteEntry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    }
    return true;
}

bool CDIBPalette::MakeIdentity() {
    return false;
}

std::int32_t CDIBPalette::SetEntriesFromDIB(const CDIBitmap& dib) {
    if (entries.size() < 256) {
        return 1;
    }
    const std::uint8_t* table = dib.ColourTable();
    // The cap at 256 keeps the reads inside the bitmap's fixed header block.
    for (std::size_t i = 0; i < entries.size() && i < 256; ++i) {
        entries[i] = PaletteEntry{table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
    }
    return 0;
}

std::int32_t CDIBPalette::NearestIndex(std::uint8_t red, std::uint8_t green,
                                       std::uint8_t blue) const {
    std::int32_t best = 0;
    std::int32_t bestDistance = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t dr = entries[i].red - red;
        const std::int32_t dg = entries[i].green - green;
        const std::int32_t db = entries[i].blue - blue;
        const std::int32_t distance = dr * dr + dg * dg + db * db;
        // Strict comparison keeps the first of equal entries; -1 marks that nothing was measured
        // yet. An empty palette yields 0.
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = distance;
            if (distance == 0) {
                break;
            }
        }
    }
    return best;
}

}  // namespace velmora::render
