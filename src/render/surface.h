#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_budget.h"
#include "render/copy_axis.h"
#include "render/draw_context.h"
#include "render/pixel_store.h"
#include "render/rect.h"

namespace velmora::render {

class CDIBitmap;

// Result codes of the surface operations (0 = done, also when there is nothing to draw).
namespace surface_result {
inline constexpr std::int32_t kDone = 0;
inline constexpr std::int32_t kNoEffectBits = 1;     // DrawEffectTiles: type without bits 0, 1
inline constexpr std::int32_t kScratchNotMade = 11;  // a draw's scratch space cannot be made
inline constexpr std::int32_t kSurfaceNotMade = 83;  // CreateBlank and the loaders
inline constexpr std::int32_t kNoDescription = 101;  // CopyRect, BlendRect: an empty surface
inline constexpr std::int32_t kPackedBufferNotSized = 512;  // ToPackedDIB
inline constexpr std::int32_t kNoDibContext = 768;          // ToDIB
inline constexpr std::int32_t kNoSurfaceContext = 769;      // ToDIB
// Picture loading.
inline constexpr std::int32_t kPictureUnreadable = 81;  // no decoder can read the picture
inline constexpr std::int32_t kFileOrMemory = 256;      // a file or memory failure while loading
}  // namespace surface_result

// Size and layout of a surface's pixels. Pixels are always 32-bit 0x00RRGGBB (bytes B, G, R, X);
// bitCount says so to the bitmap conversions.
struct SurfaceDescription {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;  // bytes from one row to the next
    std::int32_t bitCount = 32;
};

// The one drawing surface: pictures, text renderings, movie frames, the canvas and the
// presentation buffers. All compositing is DrawSurface. Not copyable; hold it by pointer when it
// must move. A surface keeps the scratch space of the draws onto it, so surfaces of different
// engines share nothing; draws onto one surface are not reentrant.
class CSurface {
  public:
    CSurface();
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // Creation and release. depth below 16 means the display's depth; every depth gives 32-bit
    // pixels, all zero. 0, or 83 when the size is not positive or the memory cannot be had.
    std::int32_t CreateBlank(std::int32_t width, std::int32_t height, std::int32_t depth);
    // Wraps pixels that belong to someone else (a presentation buffer); they are never freed
    // here. False when the description is unusable (no pixels, size not positive, pitch too small).
    bool Attach(std::uint32_t* pixels, const SurfaceDescription& description);
    void ReleaseSurface();
    // Later creations and loads reserve their pixels from this budget (none = unlimited) and
    // fail as when memory cannot be had (83 for a blank surface, 81 for a picture) when it
    // refuses; the bytes go back when the surface is released.
    void SetMemoryBudget(base::MemoryBudget* memoryBudget) { budget = memoryBudget; }

    // Picture loading (all release the previous content first and store the code in result).
    std::int32_t LoadPictureFile(const std::string& path, std::int32_t depth);
    std::int32_t LoadPictureBytes(const std::uint8_t* bytes, std::size_t size, std::int32_t depth);
    std::int32_t LoadFromDIB(CDIBitmap& dib, std::int32_t depth);

    // Pixel and context access.
    CDrawContext* AcquireDC();
    void ReleaseDC(CDrawContext* context);
    // The top row, rows pitch bytes apart; none when there are no pixels.
    std::uint32_t* LockPixels();
    void UnlockPixels();
    bool IsLocked() const { return locked; }
    // Every pixel becomes the raw value (not converted).
    void FillColour(std::uint32_t value);

    std::int32_t Width() const { return description.width; }
    std::int32_t Height() const { return description.height; }
    std::int32_t Pitch() const { return description.pitch; }
    std::int32_t BitCount() const { return description.bitCount; }
    const SurfaceDescription& Description() const { return description; }
    bool IsEmpty() const { return pixels == nullptr; }
    // Direct pixel reads and writes; (x, y) must lie inside the surface.
    std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
    void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value) { Row(y)[x] = value; }
    std::uint32_t* Row(std::int32_t y) const {
        return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                                static_cast<std::ptrdiff_t>(y) * description.pitch);
    }

    // Compositing, called on the source surface. transparentValue is a raw source pixel value
    // (0 = black); frameCount has no effect on surfaces; opacity 1.0 is opaque; effectType is a
    // bit set and effectProgress 0 ... 1000.
    std::int32_t DrawSurface(CSurface& target, const Rect& destination, const Rect& source,
                             bool transparent = false, std::uint32_t transparentValue = 0,
                             std::int32_t frameCount = 0, float opacity = 1.0f,
                             std::int32_t effectType = 0, std::int32_t effectProgress = 0);
    // Clipped copy with nearest-neighbour scaling and mirroring on negative extents.
    std::int32_t CopyRect(CSurface& target, const Rect& destination, const Rect& source,
                          bool transparent, std::uint32_t transparentValue);
    // Leaves the mirrored source rectangle in the mirror scratch surface of target and turns
    // destination into the equivalent positive rectangle; returns the scratch surface or none.
    CSurface* MirrorToScratch(CSurface& target, Rect& destination, const Rect& source);
    std::int32_t DrawEffectTiles(CSurface& target, const Rect& destination, const Rect& source,
                                 bool transparent, std::uint32_t transparentValue,
                                 std::int32_t frameCount, float opacity, std::int32_t effectType,
                                 std::int32_t effectProgress);
    std::int32_t BlendRect(CSurface& target, const Rect& destination, const Rect& source,
                           bool transparent, std::uint32_t transparentValue, float opacity,
                           std::int32_t effectType, std::int32_t effectProgress);

    // Copies (same size) or stretch-copies into a drawing context; 0 done, 1 no context.
    std::int32_t DrawToContext(CDrawContext* context, const Rect& destination, const Rect& source);
    std::int32_t DrawAt(CDrawContext* context, std::int32_t x, std::int32_t y);

    // Conversions to the bitmap layout (bottom-up rows of the surface's bit count).
    std::int32_t ToDIB(CDIBitmap& target);
    std::int32_t ToPackedDIB(std::vector<std::uint8_t>& buffer);

    std::int32_t result = 0;
    std::string fileName;  // the picture file the surface was loaded from, or empty

    // Larger surfaces are refused (83) instead of exhausting memory.
    static constexpr std::int64_t kMaxSurfacePixels = std::int64_t{1} << 28;

  private:
    struct Scratch;
    // The scratch space of draws onto this surface, made on first need; none when out of memory.
    Scratch* ScratchSpace();
    // Samples the clipped copy the two axes describe into target, nearest neighbour, writing
    // the part that lands in the target when the target's (0, 0) sits at (originX, originY) of
    // the axes' destination coordinates.
    std::int32_t SampleInto(CSurface& target, const CopyAxis& ax, const CopyAxis& ay,
                            std::int64_t originX, std::int64_t originY, bool transparent,
                            std::uint32_t key);
    // Makes sure the surface holds at least width x height pixels, growing only.
    bool GrowTo(std::int32_t width, std::int32_t height);
    void Adopt(PixelStore&& store, base::BudgetReservation&& held, std::int32_t width,
               std::int32_t height);
    std::int32_t Finish(std::int32_t code) { return result = code; }

    class SurfaceContext;

    std::uint32_t* pixels = nullptr;
    SurfaceDescription description;
    PixelStore store;  // the owned pixels; empty when borrowed
    base::MemoryBudget* budget = nullptr;
    base::BudgetReservation reservation;  // the bytes of store
    bool pixelsBorrowed = false;
    bool locked = false;
    std::unique_ptr<Scratch> scratchSpace;
    std::unique_ptr<SurfaceContext> dc;
    std::int32_t dcCount = 0;
};

}  // namespace velmora::render
