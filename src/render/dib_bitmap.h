#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory_budget.h"
#include "render/dib_palette.h"
#include "render/draw_context.h"
#include "render/rect.h"

namespace velmora::render {

class CSurface;

// Result codes of the bitmap loads.
namespace dib_result {
inline constexpr std::int32_t kDone = 0;
inline constexpr std::int32_t kNotMade = 1;        // memory, palette or pixels; unreadable header;
                                                   // a GIF without frames
inline constexpr std::int32_t kCompressed = 4;     // a compressed BMP
inline constexpr std::int32_t kNoFile = 15;        // the file cannot be read; a JPEG not converted
inline constexpr std::int32_t kGifFailed = 500;    // GIF decoding failed
inline constexpr std::int32_t kGifTooLarge = 555;  // the GIF frame store cannot be had
}  // namespace dib_result

// What kind of picture a bitmap holds.
enum DIBKind : std::int32_t { kNothingLoaded = -1, kStillPicture = 0, kAnimatedPicture = 2 };

inline constexpr std::size_t kInfoHeaderSize = 40;
// BITMAPINFOHEADER and room for 256 colour entries.
inline constexpr std::size_t kHeaderBlockSize = kInfoHeaderSize + 256 * 4;

// Bytes per row of a bitmap: rows are padded to 32 bits.
constexpr std::uint32_t DibStride(std::int64_t width, std::int32_t bitCount) {
    return static_cast<std::uint32_t>(((width * bitCount + 31) / 32) * 4);
}

// The bit count of a bitmap made at the depth of a display of `displayBits`: 16 when the display
// has 8 bits or fewer, whose palette the bitmap would otherwise be bound to.
constexpr std::int32_t BitCountAtDisplayDepth(std::int32_t displayBits) {
    return displayBits <= 8 ? 16 : displayBits;
}

// A picture in the BMP device-independent layout: a 40-byte header, a colour table and
// bottom-up rows. Animated pictures keep every frame in the frame store and load one at a time.
class CDIBitmap {
  public:
    CDIBitmap();
    ~CDIBitmap();
    CDIBitmap(const CDIBitmap&) = delete;
    CDIBitmap& operator=(const CDIBitmap&) = delete;

    // A bitmap of 1, 4, 8, 16, 24 or 32 bits (see BitCountAtDisplayDepth for the display's).
    std::int32_t CreateBlank(std::int32_t width, std::int32_t height, std::int32_t bitCount);
    // The content decides the format: JPEG (JFIF), a BMP file, a GIF, else a packed bitmap.
    std::int32_t LoadImageBytes(const std::uint8_t* bytes, std::size_t size);
    std::int32_t LoadImageFile(const std::string& path);
    void FreeDIB();
    // Later loads reserve their pixel store and frame store from this budget (none = unlimited)
    // and fail with 1 (pixels) or 555 (frames) when it refuses.
    void SetMemoryBudget(base::MemoryBudget* memoryBudget) { budget = memoryBudget; }

    // Nested calls share one context; it lives until the last ReleaseDC.
    CDrawContext* AcquireDC();
    void ReleaseDC();
    bool SelectPaletteInto(CDrawContext* context);
    // Copies the source rectangle of the frame (index below 0 counts as 0, animated pictures
    // wrap around) 1:1 to the destination position.
    void DrawTo(CDrawContext* target, const Rect& destination, const Rect& source,
                std::int32_t frameIndex);
    bool RemapToPalette();

    std::int32_t Width() const;
    std::int32_t Height() const;  // as stored: positive, rows bottom first
    std::int32_t BitCount() const;
    std::int32_t ColoursUsed() const;
    const std::uint8_t* ColourTable() const { return header.data() + kInfoHeaderSize; }
    const std::uint8_t* Header() const { return header.data(); }
    std::uint8_t* Bits() { return pixelStore.data(); }
    const std::uint8_t* Bits() const { return pixelStore.data(); }
    std::uint32_t Stride() const { return stride; }
    const CDIBPalette* Palette() const { return palette.get(); }
    bool IsLoaded() const { return !pixelStore.empty(); }
    // The 0x00RRGGBB value of pixel (x, y), y = 0 the top row.
    std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const;

    std::int32_t result = 0;
    std::int32_t kind = kNothingLoaded;
    std::int32_t frameCount = 0;
    std::uint32_t frameSize = 0;
    std::int32_t loadedFrame = -1;

    // The GIF frame store bound: a larger store fails with 555 instead of exhausting memory.
    static constexpr std::uint64_t kMaxFrameStoreBytes = std::uint64_t{256} << 20;

  private:
    class DibContext;
    friend class DibContext;

    std::int32_t Fail(std::int32_t code);
    std::int32_t ParsePackedDIB(const std::uint8_t* bytes, std::size_t size);
    std::int32_t LoadGIFFrames(const std::uint8_t* bytes, std::size_t size);
    void SelectFrame(std::int32_t index);

    std::unique_ptr<CDIBPalette> palette;
    std::vector<std::uint8_t> header = std::vector<std::uint8_t>(kHeaderBlockSize, 0);
    std::vector<std::uint8_t> pixelStore;  // the bits
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> frames;  // frame store of an animated picture
    std::unique_ptr<DibContext> dc;
    std::int32_t dcCount = 0;
    base::MemoryBudget* budget = nullptr;
    base::BudgetReservation pixelReservation;
    base::BudgetReservation frameReservation;
};

// A picture turned into an icon: 32-bit 0xAARRGGBB pixels, top row first, fully opaque (the
// mask is all zero), for the shell to make its icon from.
struct IconImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// sizeKind 1 = small icon (16), 2 = icon (32), 0 = width x height, any other v = v x v. The
// whole picture is stretch-copied (colour on colour) into a 24-bit bitmap of that size.
std::optional<IconImage> MakeIcon(std::int32_t sizeKind, std::int32_t width, std::int32_t height,
                                  CDIBitmap& dib);
std::optional<IconImage> MakeIcon(std::int32_t sizeKind, std::int32_t width, std::int32_t height,
                                  CSurface& surface);

}  // namespace velmora::render
