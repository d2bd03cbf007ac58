/*
 * Keeps a block of 32-bit pixels, owned or borrowed, and draws parts of it onto other surfaces:
 * scaled, mirrored, colour-keyed, translucent or cut into shrinking cells. DrawSurface chooses the
 * route. Plain copies go to CopyRect, which clips and hands over to SampleInto; effects go to
 * DrawEffectTiles, which issues a smaller draw per cell; translucent draws go to BlendRect, which
 * mixes source and target rows. Working memory belongs to the target surface and is reused by
 * later draws, so two draws onto the same target must not run at once.
 */
#include "render/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/copy_axis.h"
#include "render/row_sampler.h"
#include "render/vector_clones.h"

namespace velmora::render {

namespace {

// One axis of an effect tile: destination start and length, source start and length; the
// columns are worked out once for all rows.
struct EffectSpan {
    // A span whose dstLen or srcLen is zero or less stands for a cell that is not drawn.
    std::int64_t dst;
    std::int64_t dstLen;
    std::int64_t src;
    std::int64_t srcLen;
};

// The scale of an axis as normalised, before any clipping: both clips cut by this one scale, so
// a copy clipped at a target edge and a source edge loses what each edge alone would take.
double AxisScale(const CopyAxis& a) {
    // Needs a srcLen other than zero; callers test Vanishes before asking for the scale.
    return static_cast<double>(a.dstLen) / static_cast<double>(a.srcLen);
}

// Cuts the destination to 0 ... limit. The source loses trunc(cut / scale) at the same side, or
// at the opposite side on a mirrored axis, so the visible part shows what the unclipped copy would.
void ClipToTarget(CopyAxis& a, std::int64_t limit, double scale) {
    if (a.dst >= 0 && a.dst + a.dstLen <= limit) {
        return;
    }
    // With dst -10, dstLen 100, srcLen 50 and scale 2, cut is 10 and lost is 5: the axis becomes
    // dst 0, dstLen 90, srcLen 45, and src moves on by 5. On a mirrored axis src stays, because
    // the left edge of the destination shows the far end of the source.
    if (a.dst < 0) {
        const std::int64_t cut = -a.dst;
        const auto lost = static_cast<std::int64_t>(std::trunc(static_cast<double>(cut) / scale));
        a.dst = 0;
        a.dstLen -= cut;
        if (!a.mirror) {
            a.src += lost;
        }
        a.srcLen -= lost;
    }
    // Tested on the values already cut above, so an axis that overhangs both sides loses its share
    // at each. Here it is the mirrored axis whose src moves.
    if (a.dst + a.dstLen > limit) {
        const std::int64_t cut = a.dst + a.dstLen - limit;
        const auto lost = static_cast<std::int64_t>(std::trunc(static_cast<double>(cut) / scale));
        a.dstLen -= cut;
        if (a.mirror) {
            a.src += lost;
        }
        a.srcLen -= lost;
    }
}

// Cuts the source to 0 ... limit; the destination loses trunc(cut * scale) at the matching side.
void ClipToSource(CopyAxis& a, std::int64_t limit, double scale) {
    // Clipping to the target may already have emptied the axis, hence the length tests before the
    // range is looked at.
    if (a.srcLen <= 0 || a.dstLen <= 0 || (a.src >= 0 && a.src + a.srcLen <= limit)) {
        return;
    }
    // With src -4 and scale 2.5 the destination gives up 10 pixels: those places have no source
    // and keep what the target shows.
    if (a.src < 0) {
        const std::int64_t cut = -a.src;
        const auto lost = static_cast<std::int64_t>(std::trunc(static_cast<double>(cut) * scale));
        a.src = 0;
        a.srcLen -= cut;
        if (!a.mirror) {
            a.dst += lost;
        }
        a.dstLen -= lost;
    }
    if (a.src + a.srcLen > limit) {
        const std::int64_t cut = a.src + a.srcLen - limit;
        const auto lost = static_cast<std::int64_t>(std::trunc(static_cast<double>(cut) * scale));
        a.srcLen -= cut;
        if (a.mirror) {
            a.dst += lost;
        }
        a.dstLen -= lost;
    }
}

// Lengths can fall below zero as well as to zero when clipping takes more than there was.
bool Vanishes(const CopyAxis& a) {
    return a.dstLen <= 0 || a.srcLen <= 0;
}

// The key compares the colour bits only: a decoder that leaves the unused byte set must not
// defeat it.
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

// Rows of effect cells are short: inline 16-byte moves beat a library call per row (and the
// compiler turns a plain loop back into that call).
void CopyRows(std::uint32_t* dst, std::ptrdiff_t dstStep, const std::uint32_t* src,
              std::ptrdiff_t srcStep, std::int64_t n, std::int64_t rows) {
#if defined(__SSE2__)
    // Four pixels is the least this path can take, since the closing move starts at n - 4.
    if (n >= 4 && n < 64) {
        for (std::int64_t j = 0; j < rows; ++j, dst += dstStep, src += srcStep) {
            std::int64_t i = 0;
            for (; i + 4 <= n; i += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
            }
            // The remainder is covered by one move that ends at the row's last pixel. For n = 6
            // the loop moves pixels 0 to 3 and this one 2 to 5; writing 2 and 3 twice does no
            // harm, as source and destination are different surfaces here.
            if (i < n) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4)));
            }
        }
        return;
    }
#endif
    // Steps are counted in pixels and srcStep may be negative, which reads the rows bottom to top
    // for a vertical mirror.
    for (std::int64_t j = 0; j < rows; ++j, dst += dstStep, src += srcStep) {
        std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
    }
}

// Source pixels matching the key leave the destination as it is. The rows must not overlap;
// SampleInto passes a buffered row when a surface is drawn onto itself.
VELMORA_VECTOR_CLONES void CopyRowKeyed(std::uint32_t* __restrict dst,
                                        const std::uint32_t* __restrict src, std::int64_t n,
                                        std::uint32_t key) {
    const std::uint32_t k = key & kColourBits;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint32_t v = src[i];
        dst[i] = ((v & kColourBits) != k) ? v : dst[i];
    }
}

// result = target * (256 - a) / 256 + source * a / 256 per byte, a in 0 ... 256; the result
// replaces the target.
VELMORA_VECTOR_CLONES void BlendRow(std::uint32_t* __restrict target,
                                    const std::uint32_t* __restrict source, std::int64_t n,
                                    std::uint32_t a) {
    auto* __restrict t = reinterpret_cast<std::uint8_t*>(target);
    const auto* __restrict s = reinterpret_cast<const std::uint8_t*>(source);
    const auto weight = static_cast<std::uint16_t>(a);
    const auto rest = static_cast<std::uint16_t>(256 - a);
    // All four bytes of a pixel are blended alike, the unused one included. The sum fits 16 bits,
    // since 255 * 256 is 65280. With a = 128, a target byte of 100 and a source byte of 200 give
    // (12800 + 25600) >> 8 = 150.
    const std::int64_t bytes = n * 4;
    for (std::int64_t k = 0; k < bytes; ++k) {
        t[k] =
            static_cast<std::uint8_t>(static_cast<std::uint16_t>(t[k] * rest + s[k] * weight) >> 8);
    }
}

}  // namespace

// Lets drawing code written for CDrawContext reach a surface's pixels row by row. Rows are copied
// without clipping, so the caller keeps x, y and n inside the surface. It refers to its owner and
// is destroyed by ReleaseSurface or the last ReleaseDC.
class CSurface::SurfaceContext final : public CDrawContext {
  public:
    explicit SurfaceContext(CSurface& owner) : surface(owner) {}
    std::int32_t Width() const override { return surface.Width(); }
    std::int32_t Height() const override { return surface.Height(); }
    void ReadRow(std::int32_t x, std::int32_t y, std::int32_t n,
                 std::uint32_t* out) const override {
        std::memcpy(out, surface.Row(y) + x, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
    }
    void WriteRow(std::int32_t x, std::int32_t y, std::int32_t n,
                  const std::uint32_t* in) override {
        std::memcpy(surface.Row(y) + x, in, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
    }

  private:
    CSurface& surface;
};

// What the draws onto one surface reuse from draw to draw; it only grows, so a translucent
// object's per-frame blend or an effect's cells allocate nothing once the first frame is drawn.
struct CSurface::Scratch {
    // Three separate surfaces, because one translucent, mirrored draw with an effect needs them
    // all at once: the mirrored source, the staged copy of it and the blended result.
    CSurface mirror;
    CSurface blendStage;
    CSurface blendResult;
    std::vector<std::int32_t> columns;  // of a scaled copy
    RowSampler sampler;
    std::vector<EffectSpan> effectColumns;
};

CSurface::CSurface() = default;

CSurface::~CSurface() {
    ReleaseSurface();
}

// Made on first use. The scratch surfaces are CSurfaces too, so creating this together with each
// surface would never end. Null means that memory ran out, and callers report kScratchNotMade.
CSurface::Scratch* CSurface::ScratchSpace() {
    if (scratchSpace == nullptr) {
        scratchSpace.reset(new (std::nothrow) Scratch);
    }
    return scratchSpace.get();
}

std::int32_t CSurface::CreateBlank(std::int32_t width, std::int32_t height,
                                   std::int32_t /*depth*/) {
    // The old pixels go first, so a failure below leaves the surface empty rather than with its
    // former picture.
    ReleaseSurface();
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * height > kMaxSurfacePixels) {
        return Finish(surface_result::kSurfaceNotMade);
    }
    // Reserved before anything is allocated, at four bytes per pixel: 640 x 480 asks for 1228800
    // bytes.
    base::BudgetReservation held(budget, static_cast<std::uint64_t>(width) * height * 4);
    if (!held.Held()) {
        return Finish(surface_result::kSurfaceNotMade);
    }
    PixelStore fresh;
    try {
        // The zero is passed explicitly because PixelStore leaves elements uninitialised when
        // given no value.
        fresh.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
        return Finish(surface_result::kSurfaceNotMade);
    }
    Adopt(std::move(fresh), std::move(held), width, height);
    return Finish(surface_result::kDone);
}

// Takes over finished pixels and their reservation. It does not drop contexts or locks of earlier
// pixels; CreateBlank calls ReleaseSurface for that beforehand. The width times height of the
// store has to match the measures given.
void CSurface::Adopt(PixelStore&& pixelStore, base::BudgetReservation&& held, std::int32_t width,
                     std::int32_t height) {
    store = std::move(pixelStore);
    reservation = std::move(held);
    // Read after the move, since the address has to be that of the member's own memory.
    pixels = store.data();
    description = SurfaceDescription{width, height, width * 4, 32};
    pixelsBorrowed = false;
}

bool CSurface::Attach(std::uint32_t* borrowed, const SurfaceDescription& desc) {
    // Everything is checked before the old pixels are released, so a refused call leaves the
    // surface as it was. The pitch has to be a multiple of 4 because rows are stepped in whole
    // 32-bit pixels.
    if (borrowed == nullptr || desc.width <= 0 || desc.height <= 0 ||
        static_cast<std::int64_t>(desc.pitch) < static_cast<std::int64_t>(desc.width) * 4 ||
        desc.pitch % 4 != 0) {
        return false;
    }
    ReleaseSurface();
    // The memory stays the caller's and must remain valid until the surface is released or given
    // other pixels.
    pixels = borrowed;
    description = desc;
    description.bitCount = 32;
    pixelsBorrowed = true;
    return true;
}

void CSurface::ReleaseSurface() {
    UnlockPixels();
    // Contexts handed out by AcquireDC end here whatever their count, so pointers to them must not
    // be used afterwards.
    dc.reset();
    dcCount = 0;
    pixels = nullptr;
    description = SurfaceDescription{};
    // Swapping with an empty store gives the memory back, which clear() would not. The reservation
    // is dropped after it, so the budget does not count the bytes as free while they are still
    // held.
    PixelStore().swap(store);
    reservation.Reset();
    pixelsBorrowed = false;
    fileName.clear();
}

// Gives a scratch surface its measures without clearing it: old pixels remain, so callers write
// each pixel they later read. The store does not shrink; after 100 x 100, a request for 50 x 20
// uses its first 1000 pixels with a pitch of 200 bytes. On failure the surface keeps its former
// measures.
bool CSurface::GrowTo(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * height > kMaxSurfacePixels) {
        return false;
    }
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (store.size() < needed) {
        try {
            store.resize(needed);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    pixels = store.data();
    description = SurfaceDescription{width, height, width * 4, 32};
    return true;
}

// One context is shared by all holders and counted; each successful call needs its own ReleaseDC.
// An empty surface gives null.
CDrawContext* CSurface::AcquireDC() {
    if (pixels == nullptr) {
        return nullptr;
    }
    if (!dc) {
        dc = std::make_unique<SurfaceContext>(*this);
    }
    ++dcCount;
    return dc.get();
}

void CSurface::ReleaseDC(CDrawContext* context) {
    // A null or foreign context, or one release too many, changes nothing.
    if (context == nullptr || context != dc.get() || dcCount == 0) {
        return;
    }
    if (--dcCount == 0) {
        dc.reset();
    }
}

// The lock is a flag, not a count: a single UnlockPixels ends it however often it was taken.
std::uint32_t* CSurface::LockPixels() {
    if (pixels == nullptr) {
        return nullptr;
    }
    locked = true;
    return pixels;
}

void CSurface::UnlockPixels() {
    locked = false;
}

void CSurface::FillColour(std::uint32_t value) {
    // Filled row by row so that the gap between rows of borrowed memory with a wider pitch stays
    // untouched.
    for (std::int32_t y = 0; y < description.height; ++y) {
        std::fill_n(Row(y), description.width, value);
    }
}

// Draws source, a rectangle of this surface, to destination on target. CopyRect deals with
// negative sizes itself, while the effect and blend routes expect positive ones, so mirrored draws
// are first turned into upright ones through a scratch surface.
std::int32_t CSurface::DrawSurface(CSurface& target, const Rect& destination, const Rect& source,
                                   bool transparent, std::uint32_t transparentValue,
                                   std::int32_t frameCount, float opacity, std::int32_t effectType,
                                   std::int32_t effectProgress) {
    // An empty destination or zero opacity counts as success, even if one of the surfaces has no
    // pixels.
    if (destination.w == 0 || destination.h == 0 || opacity == 0.0f) {
        return Finish(surface_result::kDone);
    }
    if (opacity == 1.0f && (effectType == 0 || effectProgress == 0)) {
        return Finish(CopyRect(target, destination, source, transparent, transparentValue));
    }
    if (IsEmpty() || target.IsEmpty()) {
        return Finish(surface_result::kNoDescription);
    }
    CSurface* from = this;
    Rect d = destination;
    Rect s = source;
    if (d.w < 0 || d.h < 0) {
        from = MirrorToScratch(target, d, s);
        // MirrorToScratch returns only a pointer, so the reason for a failure is read from result,
        // with a general code in case none was set.
        if (from == nullptr) {
            return Finish(result != 0 ? result : surface_result::kScratchNotMade);
        }
        // The scratch surface holds just the source rectangle, so from here on it is drawn whole.
        s = Rect{0, 0, from->Width(), from->Height()};
    }
    // Full opacity without an effect has already returned above, so an effect is active on this
    // route.
    if (opacity == 1.0f) {
        return Finish(from->DrawEffectTiles(target, d, s, transparent, transparentValue, frameCount,
                                            opacity, effectType, effectProgress));
    }
    return Finish(from->BlendRect(target, d, s, transparent, transparentValue, opacity, effectType,
                                  effectProgress));
}

// Clips the copy to the target and then to this surface before sampling. What falls outside either
// is left out and still reported as kDone.
std::int32_t CSurface::CopyRect(CSurface& target, const Rect& destination, const Rect& source,
                                bool transparent, std::uint32_t transparentValue) {
    if (IsEmpty() || target.IsEmpty()) {
        return Finish(surface_result::kNoDescription);
    }
    CopyAxis ax = MakeCopyAxis(destination.x, destination.w, source.x, source.w);
    CopyAxis ay = MakeCopyAxis(destination.y, destination.h, source.y, source.h);
    if (Vanishes(ax) || Vanishes(ay)) {
        return Finish(surface_result::kDone);
    }
    // A copy wholly beside the target is dropped here, before the clips work on its lengths.
    if (ax.dst >= target.Width() || ay.dst >= target.Height() || ax.dst + ax.dstLen <= 0 ||
        ay.dst + ay.dstLen <= 0) {
        return Finish(surface_result::kDone);
    }
    // Both scales are taken before the first clip, since clipping truncates the source length and
    // would shift the ratio for the second.
    const double sx = AxisScale(ax);
    const double sy = AxisScale(ay);
    ClipToTarget(ax, target.Width(), sx);
    ClipToTarget(ay, target.Height(), sy);
    ClipToSource(ax, Width(), sx);
    ClipToSource(ay, Height(), sy);
    if (Vanishes(ax) || Vanishes(ay)) {
        return Finish(surface_result::kDone);
    }
    return Finish(SampleInto(target, ax, ay, 0, 0, transparent, transparentValue));
}

// Draws two prepared axes into the target, whose top left pixel stands at (originX, originY) in
// the axes' destination coordinates. CopyRect passes 0, 0; BlendRect passes the corner of the
// visible part, so a stage can hold a section of a larger copy. The axes' source ranges must
// already lie inside this surface.
std::int32_t CSurface::SampleInto(CSurface& target, const CopyAxis& ax, const CopyAxis& ay,
                                  std::int64_t originX, std::int64_t originY, bool transparent,
                                  std::uint32_t key) {
    // The destination indices of each axis that land inside the target.
    const std::int64_t i0 = std::max<std::int64_t>(0, originX - ax.dst);
    const std::int64_t i1 = std::min<std::int64_t>(ax.dstLen, originX + target.Width() - ax.dst);
    const std::int64_t j0 = std::max<std::int64_t>(0, originY - ay.dst);
    const std::int64_t j1 = std::min<std::int64_t>(ay.dstLen, originY + target.Height() - ay.dst);
    // With dst 0, dstLen 400, originX 150 and a target 100 wide, the indices run from 150 to 249
    // and land at target columns 0 to 99.
    if (i1 <= i0 || j1 <= j0) {
        return surface_result::kDone;
    }
    const std::int64_t w = i1 - i0;
    const std::int64_t h = j1 - j0;
    const std::int64_t dstX = ax.dst + i0 - originX;
    const std::int64_t dstY = ay.dst + j0 - originY;
    const std::int64_t sw = ax.srcLen;
    const std::int64_t sh = ay.srcLen;
    // A vertical mirror still copies whole rows, only in reverse order, so it qualifies; a
    // horizontal mirror reverses the pixels within a row and needs the column map.
    if (ax.dstLen == sw && ay.dstLen == sh && !ax.mirror) {
        // Unscaled rows, with the branches taken once per copy rather than once per row.
        const std::ptrdiff_t dstStep = target.Pitch() / 4;
        const std::ptrdiff_t srcStep = ay.mirror ? -Pitch() / 4 : Pitch() / 4;
        std::uint32_t* dst = target.Row(static_cast<std::int32_t>(dstY)) + dstX;
        const std::uint32_t* src =
            Row(static_cast<std::int32_t>(SourceIndex(ay, j0))) + ax.src + i0;
        if (&target == this) {
            // Within one surface: rows in the order that reads each before it is overwritten.
            std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
            for (std::int64_t j = 0; j < h; ++j) {
                // When the content moves down, rows are taken from the last to the first: three
                // rows moved down by one go in the order 2, 1, 0. The row buffer takes care of
                // overlap within a row.
                const std::int64_t k = (!ay.mirror && dstY > ay.src + j0) ? h - 1 - j : j;
                const std::uint32_t* from = src + k * srcStep;
                std::copy(from, from + w, row.begin());
                if (transparent) {
                    CopyRowKeyed(dst + k * dstStep, row.data(), w, key);
                } else {
                    std::copy(row.begin(), row.end(), dst + k * dstStep);
                }
            }
        } else if (transparent) {
            for (std::int64_t j = 0; j < h; ++j, dst += dstStep, src += srcStep) {
                CopyRowKeyed(dst, src, w, key);
            }
        } else {
            CopyRows(dst, dstStep, src, srcStep, w, h);
        }
        return surface_result::kDone;
    }

    // Scaled and horizontally mirrored copies continue here with a column map in the target's
    // scratch memory.
    Scratch* space = target.ScratchSpace();
    if (space == nullptr) {
        return Finish(surface_result::kScratchNotMade);
    }
    std::vector<std::int32_t>& columns = space->columns;
    columns.resize(static_cast<std::size_t>(w));
    // SourceIndex(ax, i) column by column from i0, stepped without a division per column.
    const std::int64_t whole = sw / ax.dstLen;
    // For 3 source pixels over 5 destination pixels, whole is 0 and part is 3; rest carries into
    // offset whenever it reaches 5, giving offsets 0 0 1 1 2, or columns 2 2 1 1 0 when mirrored
    // from src 0. Starting at i0 keeps a clipped copy on the same columns as the whole one.
    const std::int64_t part = sw % ax.dstLen;
    std::int64_t offset = i0 * sw / ax.dstLen;
    std::int64_t rest = i0 * sw % ax.dstLen;
    for (std::int64_t i = 0; i < w; ++i) {
        columns[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(ax.mirror ? ax.src + sw - 1 - offset : ax.src + offset);
        offset += whole;
        rest += part;
        if (rest >= ax.dstLen) {
            rest -= ax.dstLen;
            ++offset;
        }
    }
    RowSampler& sampler = space->sampler;
    // The sampler keeps a pointer into columns, so the vector must not be resized before the last
    // row is drawn.
    sampler.Prepare(columns.data(), w, Width());
    // Drawing a surface scaled onto itself samples a copy of it.
    CSurface copy;
    const CSurface* from = this;
    if (&target == this) {
        // The whole surface is copied, because scaled rows may be read after rows drawn earlier
        // have overwritten them.
        if (!copy.GrowTo(Width(), Height())) {
            return surface_result::kScratchNotMade;
        }
        for (std::int32_t y = 0; y < Height(); ++y) {
            std::memcpy(copy.Row(y), Row(y), static_cast<std::size_t>(Width()) * 4);
        }
        from = &copy;
    }
    // Source rows count from 0, so -1 matches none and the first row is sampled.
    std::int64_t previousRow = -1;
    const std::uint32_t* previousDst = nullptr;
    for (std::int64_t j = 0; j < h; ++j) {
        const std::int64_t row = SourceIndex(ay, j0 + j);
        std::uint32_t* dst = target.Row(static_cast<std::int32_t>(dstY + j)) + dstX;
        const std::uint32_t* src = from->Row(static_cast<std::int32_t>(row));
        // Keyed rows are sampled each time, even when the source row repeats: the transparent
        // pixels show what lies beneath, which differs from row to row.
        if (transparent) {
            sampler.SampleKeyed(dst, src, key);
        } else if (row == previousRow) {
            // A repeated source row gives the same destination row again.
            std::memcpy(dst, previousDst, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
        } else {
            sampler.Sample(dst, src);
            previousRow = row;
            previousDst = dst;
        }
    }
    return surface_result::kDone;
}

// Copies the source rectangle, flipped as the destination's signs ask, into the target's scratch
// surface at its own size, and makes the destination's sizes positive. Any scaling is left to the
// draw that follows. Destination is altered only on success.
CSurface* CSurface::MirrorToScratch(CSurface& target, Rect& destination, const Rect& source) {
    Scratch* space = target.ScratchSpace();
    const std::int32_t w = std::abs(source.w);
    const std::int32_t h = std::abs(source.h);
    if (space == nullptr || !space->mirror.GrowTo(w, h)) {
        result = surface_result::kScratchNotMade;
        return nullptr;
    }
    CSurface& mirror = space->mirror;
    // Parts of the source rectangle outside this surface come out black rather than stale.
    if (source.x < 0 || source.y < 0 || source.x + w > Width() || source.y + h > Height() ||
        source.w < 0 || source.h < 0) {
        mirror.FillColour(0);
    }
    // A negative size extends back from its start, so for w = 40 the rectangle at x 40 with width
    // -40 covers columns 0 to 39 of the scratch surface.
    const Rect into{destination.w < 0 ? w : 0, destination.h < 0 ? h : 0,
                    destination.w < 0 ? -w : w, destination.h < 0 ? -h : h};
    const std::int32_t code = CopyRect(mirror, into, source, false, 0);
    if (code != surface_result::kDone) {
        return nullptr;
    }
    // The same pixels described with a positive size: x 100 with w -30 becomes x 70 with w 30.
    if (destination.w < 0) {
        destination.x += destination.w;
        destination.w = -destination.w;
    }
    if (destination.h < 0) {
        destination.y += destination.h;
        destination.h = -destination.h;
    }
    return &mirror;
}

// Cuts the picture into cells that shrink towards their top left corners as effectProgress goes
// from 0 to 1000, leaving the target visible between them. Bit 1 of effectType divides into
// columns, bit 2 into rows, and both give a grid. It expects a positive destination, as
// DrawSurface arranges.
std::int32_t CSurface::DrawEffectTiles(CSurface& target, const Rect& destination,
                                       const Rect& source, bool transparent,
                                       std::uint32_t transparentValue, std::int32_t frameCount,
                                       float opacity, std::int32_t effectType,
                                       std::int32_t effectProgress) {
    const bool columnsOn = (effectType & 1) != 0;
    const bool rowsOn = (effectType & 2) != 0;
    if (!columnsOn && !rowsOn) {
        return Finish(surface_result::kNoEffectBits);
    }
    // At 1000 the cells have shrunk to nothing, so the target stays as it is.
    if (effectProgress == 1000) {
        return Finish(surface_result::kDone);
    }
    const std::int32_t u = Width();
    const std::int32_t v = Height();
    // If a direction to be cut measures 50 pixels or less, there is nothing to divide and the
    // picture is drawn whole. The measures are those of this surface, not of the source rectangle.
    if (effectProgress == 0 || (columnsOn && u <= 50) || (rowsOn && v <= 50)) {
        return Finish(DrawSurface(target, destination, source, transparent, transparentValue,
                                  frameCount, opacity, 0, 0));
    }
    // Cells of at most 50 source pixels: the count grows until a cell is no wider than that.
    auto cells = [](std::int32_t extent, bool on, double& size) {
        // An extent of 120 goes through sizes 120, 60 and 40 and ends with a count of 4. Three
        // cells of 40 already cover it; the fourth starts at 120 and gets no length from its span
        // if the source is 120 long. A direction that is switched off is one cell of full extent.
        size = extent;
        if (!on) {
            return 1;
        }
        std::int32_t count = 2;
        while (std::trunc(size) > 50) {
            size = static_cast<double>(extent) / count;
            ++count;
        }
        return count;
    };
    double b = 0;
    double f = 0;
    const std::int32_t n = cells(u, columnsOn, b);
    const std::int32_t m = cells(v, rowsOn, f);
    // The part of a cell still shown, in source pixels: a cell of 40 at progress 250 shows 750 *
    // 40 * 0.001 = 30. A direction without its bit keeps its full extent.
    const double e = columnsOn ? std::trunc((1000 - effectProgress) * b * 0.001) : u;
    const double hv = rowsOn ? std::trunc((1000 - effectProgress) * f * 0.001) : v;
    const double sx = static_cast<double>(destination.w) / source.w;
    const double sy = static_cast<double>(destination.h) / source.h;
    const std::int64_t dRight = static_cast<std::int64_t>(destination.x) + destination.w;
    const std::int64_t dBottom = static_cast<std::int64_t>(destination.y) + destination.h;
    const std::int64_t sRight = static_cast<std::int64_t>(source.x) + source.w;
    const std::int64_t sBottom = static_cast<std::int64_t>(source.y) + source.h;
    using Span = EffectSpan;
    auto columnSpan = [&](std::int32_t j) {
        // With 40-pixel cells of which 30 show, and a scale of 2, cell 1 starts at source offset
        // 40 and destination offset 80 and is 60 wide. The source width is worked back from the
        // clipped destination width, 60 / 2 = 30, so a cell cut at the right edge keeps its scale.
        const auto ox = static_cast<std::int64_t>(std::trunc(b * j));
        const auto tx =
            static_cast<std::int64_t>(std::trunc(destination.x + sx * static_cast<double>(ox)));
        const std::int64_t tw =
            std::min(static_cast<std::int64_t>(std::trunc(e * sx)), dRight - tx);
        const std::int64_t srcX = source.x + ox;
        const std::int64_t sw = std::min(
            static_cast<std::int64_t>(std::trunc(static_cast<double>(tw) / sx)), sRight - srcX);
        // A cell that begins at or beyond the end of the source gets no destination length and is
        // dropped by the loops below.
        return Span{tx, ox >= source.w ? 0 : tw, srcX, sw};
    };
    // The vertical counterpart of columnSpan, with the row bit's cell size and shown part.
    auto rowSpan = [&](std::int32_t i) {
        const auto oy = static_cast<std::int64_t>(std::trunc(f * i));
        const auto ty =
            static_cast<std::int64_t>(std::trunc(sy * static_cast<double>(oy) + destination.y));
        const std::int64_t th =
            std::min(static_cast<std::int64_t>(std::trunc(sy * hv)), dBottom - ty);
        const std::int64_t srcY = source.y + oy;
        const std::int64_t sh = std::min(
            static_cast<std::int64_t>(std::trunc(static_cast<double>(th) / sy)), sBottom - srcY);
        return Span{ty, oy >= source.h ? 0 : th, srcY, sh};
    };
    // Kept from draw to draw: effect cells are drawn every frame.
    Scratch* space = target.ScratchSpace();
    if (space == nullptr) {
        return Finish(surface_result::kScratchNotMade);
    }
    std::vector<Span>& columns = space->effectColumns;
    // Clearing keeps the capacity, so later draws with no more cells allocate nothing.
    columns.clear();
    for (std::int32_t j = 0; j < n; ++j) {
        const Span span = columnSpan(j);
        if (span.dstLen > 0 && span.srcLen > 0) {
            columns.push_back(span);
        }
    }
    std::int32_t code = surface_result::kDone;
    for (std::int32_t i = 0; i < m; ++i) {
        const Span row = rowSpan(i);
        if (row.dstLen <= 0 || row.srcLen <= 0) {
            continue;
        }
        // The draws inside this loop use the target's other scratch members but leave
        // effectColumns alone, so walking it by reference holds.
        for (const Span& column : columns) {
            const Rect tile{
                static_cast<std::int32_t>(column.dst), static_cast<std::int32_t>(row.dst),
                static_cast<std::int32_t>(column.dstLen), static_cast<std::int32_t>(row.dstLen)};
            const Rect from{
                static_cast<std::int32_t>(column.src), static_cast<std::int32_t>(row.src),
                static_cast<std::int32_t>(column.srcLen), static_cast<std::int32_t>(row.srcLen)};
            // The tiles are opaque here (effect cells are only drawn at full opacity).
            const std::int32_t drawn =
                opacity == 1.0f ? CopyRect(target, tile, from, transparent, transparentValue)
                                : DrawSurface(target, tile, from, transparent, transparentValue,
                                              frameCount, opacity, 0, 0);
            // A failed tile does not stop the rest; the last failure is what the caller gets.
            if (drawn != surface_result::kDone) {
                code = drawn;
            }
        }
    }
    return Finish(code);
}

// Mixes the source into the target at the given opacity. A source that needs scaling, keying or
// filling up is first staged at destination size; the blend then runs row by row, straight into
// the target or, with an effect, into a block that is afterwards cut into cells.
std::int32_t CSurface::BlendRect(CSurface& target, const Rect& destination, const Rect& source,
                                 bool transparent, std::uint32_t transparentValue, float opacity,
                                 std::int32_t effectType, std::int32_t effectProgress) {
    if (IsEmpty() || target.IsEmpty()) {
        return Finish(surface_result::kNoDescription);
    }
    const Rect d = destination;
    if (d.w <= 0 || d.h <= 0) {
        return Finish(surface_result::kDone);
    }
    Scratch* space = target.ScratchSpace();
    if (space == nullptr) {
        return Finish(surface_result::kScratchNotMade);
    }
    // Only the part of D over the target matters: the copy to the target clips the rest away.
    const std::int64_t x0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(d.x));
    // x0 to x1 is the visible range counted from the left edge of D: with d.x -20, a width of 100
    // and a target 60 wide it is 20 to 80, which falls on target columns 0 to 59.
    const std::int64_t x1 =
        std::min<std::int64_t>(d.w, static_cast<std::int64_t>(target.Width()) - d.x);
    const std::int64_t y0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(d.y));
    const std::int64_t y1 =
        std::min<std::int64_t>(d.h, static_cast<std::int64_t>(target.Height()) - d.y);
    if (x1 <= x0 || y1 <= y0) {
        return Finish(surface_result::kDone);
    }
    // Effect cells are cut from the whole blended block; without them only its visible part is
    // staged, so a large magnified object needs no scratch surface of its full size.
    const bool effect = effectType != 0 && effectProgress != 0;
    const auto stageX = static_cast<std::int32_t>(effect ? 0 : x0);
    const auto stageY = static_cast<std::int32_t>(effect ? 0 : y0);
    const auto stageW = static_cast<std::int32_t>(effect ? d.w : x1 - x0);
    const auto stageH = static_cast<std::int32_t>(effect ? d.h : y1 - y0);
    const CSurface* from = this;
    // Pixel (x, y) of D is found in from at (fromX + x, fromY + y), whether from is the source
    // itself or the stage.
    std::int32_t fromX = source.x;
    std::int32_t fromY = source.y;
    const bool inside = source.x >= 0 && source.y >= 0 && source.w > 0 && source.h > 0 &&
                        static_cast<std::int64_t>(source.x) + source.w <= Width() &&
                        static_cast<std::int64_t>(source.y) + source.h <= Height();
    // The source is blended directly only if it matches D in size, starts at 0, 0, is unkeyed,
    // lies wholly inside its surface and is not the target. Anything else is staged first.
    if (source.x != 0 || source.y != 0 || source.w != d.w || source.h != d.h || transparent ||
        !inside || this == &target) {
        CSurface& stage = space->blendStage;
        if (!stage.GrowTo(stageW, stageH)) {
            return Finish(surface_result::kScratchNotMade);
        }
        // Keyed pixels, and any part of the rectangle the source does not cover, keep the target.
        if (transparent || !inside || this == &target) {
            target.CopyRect(stage, Rect{0, 0, stageW, stageH},
                            Rect{d.x + stageX, d.y + stageY, stageW, stageH}, false, 0);
        }
        // The stage holds the part at (stageX, stageY) of the whole copy of S to D.w x D.h:
        // the columns and rows are sampled as that whole copy samples them, not as a copy
        // clipped to the visible part would.
        CopyAxis ax = MakeCopyAxis(0, d.w, source.x, source.w);
        // Clipped against the source only. The target side is left to SampleInto, which picks the
        // visible indices through stageX and stageY.
        CopyAxis ay = MakeCopyAxis(0, d.h, source.y, source.h);
        if (!Vanishes(ax) && !Vanishes(ay)) {
            ClipToSource(ax, Width(), AxisScale(ax));
            ClipToSource(ay, Height(), AxisScale(ay));
        }
        if (!Vanishes(ax) && !Vanishes(ay)) {
            const std::int32_t code =
                SampleInto(stage, ax, ay, stageX, stageY, transparent, transparentValue);
            if (code != surface_result::kDone) {
                return Finish(code);
            }
        }
        from = &stage;
        // The stage begins at stageX of D, so for x0 = 20 without an effect, fromX is -20 and the
        // first visible pixel is read from stage column 0.
        fromX = -stageX;
        fromY = -stageY;
    }
    const float clamped = std::clamp(opacity, 0.0f, 1.0f);
    // Opacity becomes a weight of 0 to 256: 0.5 gives 128. A value such as 0.001 rounds to 0 and
    // leaves the target's colours as they were.
    const auto a = static_cast<std::uint32_t>(std::lround(clamped * 256.0f));
    if (effectType == 0 || effectProgress == 0) {
        // Without effect cells the blended block would be copied to D unchanged: blend in place.
        for (std::int64_t y = y0; y < y1; ++y) {
            // Drawing a surface onto itself went through the stage above, so source and target
            // rows do not overlap, as BlendRow requires.
            BlendRow(target.Row(static_cast<std::int32_t>(d.y + y)) + d.x + x0,
                     from->Row(static_cast<std::int32_t>(fromY + y)) + fromX + x0, x1 - x0, a);
        }
        return Finish(surface_result::kDone);
    }
    CSurface& out = space->blendResult;
    // The result has D's full size so that the cells are divided over the whole object, even when
    // part of it lies outside the target.
    if (!out.GrowTo(d.w, d.h)) {
        return Finish(surface_result::kScratchNotMade);
    }
    // Only the visible part is filled. The rest of the block may hold old pixels, but it lies
    // outside the target and the final draw clips it away.
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t* row = out.Row(static_cast<std::int32_t>(y)) + x0;
        std::memcpy(row, target.Row(static_cast<std::int32_t>(d.y + y)) + d.x + x0,
                    static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
        BlendRow(row, from->Row(static_cast<std::int32_t>(fromY + y)) + fromX + x0, x1 - x0, a);
    }
    // Drawn at full opacity, because the mix with the target is already in the pixels; only the
    // cutting into cells remains.
    return Finish(out.DrawSurface(target, d, Rect{0, 0, d.w, d.h}, false, 0, 0, 1.0f, effectType,
                                  effectProgress));
}

// Stretches part of this surface onto any drawing context, using its own context as the source. A
// null context or an empty surface gives code 1.
std::int32_t CSurface::DrawToContext(CDrawContext* context, const Rect& destination,
                                     const Rect& source) {
    if (context == nullptr) {
        return Finish(1);
    }
    CDrawContext* own = AcquireDC();
    if (own == nullptr) {
        return Finish(1);
    }
    StretchBlock(*context, destination, *own, source);
    // Releases just the use taken above; a context the caller acquired earlier stays valid through
    // the count.
    ReleaseDC(own);
    return Finish(surface_result::kDone);
}

// The whole surface at its own size: both rectangles have equal measures, so nothing is scaled.
std::int32_t CSurface::DrawAt(CDrawContext* context, std::int32_t x, std::int32_t y) {
    return DrawToContext(context, Rect{x, y, Width(), Height()}, Rect{0, 0, Width(), Height()});
}

}  // namespace velmora::render
