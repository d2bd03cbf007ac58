#pragma once

#include <cstdint>

#include "render/rect.h"

namespace velmora::render {

// A drawing context: a pixel store seen as rows of 0x00RRGGBB pixels, whatever its own layout
// (a surface, or a bitmap of 1 to 32 bits with a colour table). Copies between pictures of
// different layouts go through two contexts.
class CDrawContext {
  public:
    virtual ~CDrawContext() = default;

    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;

    // n pixels of row y (0 = top) from column x on; the caller keeps them inside the store.
    virtual void ReadRow(std::int32_t x, std::int32_t y, std::int32_t n,
                         std::uint32_t* out) const = 0;
    virtual void WriteRow(std::int32_t x, std::int32_t y, std::int32_t n,
                          const std::uint32_t* in) = 0;
};

// 1:1 copy of source (sx, sy, w, h) to target (x, y), clipped to both contexts.
void CopyBlock(CDrawContext& target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               const CDrawContext& source, std::int32_t sx, std::int32_t sy);

// Stretch copy of the source rectangle into the destination rectangle, colour on colour: rows and
// columns are dropped or repeated, never blended. Negative extents mirror (see Rect).
void StretchBlock(CDrawContext& target, const Rect& destination, const CDrawContext& source,
                  const Rect& sourceRect);

}  // namespace velmora::render
