/*
 * Copies one row of pixels through a column map, eight at a time where the processor and the map
 * allow it. Prepare analyses the map once, storing for each block of eight destination pixels a
 * source window and the offsets into it; Sample and SampleKeyed then reuse that analysis for any
 * number of rows. Prepare has to come first, and source rows must be as long as the width it was
 * given. The plain loops serve maps or processors unsuited to the vector path.
 */
#include "render/row_sampler.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VELMORA_PERMUTE_SAMPLING 1
#endif

namespace velmora::render {

namespace {

// The top byte of a pixel takes no part in key comparisons.
constexpr std::uint32_t kColourBits = 0x00FFFFFFu;

#if defined(VELMORA_PERMUTE_SAMPLING)
// The processor is asked once; the static keeps the answer for later calls.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Destination pixels from .. to - 1 taken one by one, where the vector window does not reach.
template <bool Keyed>
inline void SampleOneByOne(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
                           const std::int32_t* columns, std::int64_t from, std::int64_t to,
                           std::uint32_t key) {
    for (std::int64_t i = from; i < to; ++i) {
        const std::uint32_t v = src[columns[i]];
        // With Keyed false the test is settled at compile time and each pixel is stored.
        if (!Keyed || (v & kColourBits) != (key & kColourBits)) {
            dst[i] = v;
        }
    }
}

// Eight destination pixels from the window of eight source pixels at `base`.
__attribute__((target("avx2"))) inline __m256i SampledBlock(const std::uint32_t* src,
                                                            std::int32_t base,
                                                            const std::int32_t* offsets) {
    // All eight source pixels are loaded even if few are used, which is why Prepare keeps the
    // window inside the row. Each offset, 0 to 7, then names the window pixel for its place.
    const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base));
    const __m256i order = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
    return _mm256_permutevar8x32_epi32(window, order);
}

template <bool Keyed>
__attribute__((target("avx2"))) void PermuteRow(
    std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, const std::int32_t* columns,
    const std::int32_t* bases, const std::int32_t* offsets, std::int64_t count, std::uint32_t key) {
    const std::int64_t blocks = count / 8;
    const __m256i bits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i keyBits = _mm256_set1_epi32(static_cast<int>(key & kColourBits));
    for (std::int64_t b = 0; b < blocks; ++b) {
        std::uint32_t* out = dst + 8 * b;
        const std::int32_t base = bases[b];
        // A base of -1 marks a block whose sources do not fit one window.
        if (base < 0) {
            SampleOneByOne<Keyed>(dst, src, columns, 8 * b, 8 * b + 8, key);
            continue;
        }
        __m256i v = SampledBlock(src, base, offsets + 8 * b);
        if constexpr (Keyed) {
            // Where the colour equals the key, the blend picks the old destination pixel, so the
            // full-width store below writes it back unchanged.
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
            const __m256i transparent = _mm256_cmpeq_epi32(_mm256_and_si256(v, bits), keyBits);
            v = _mm256_blendv_epi8(v, old, transparent);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    }
    // The last count % 8 pixels: a row of 21 has two blocks and takes pixels 16 to 20 here.
    SampleOneByOne<Keyed>(dst, src, columns, blocks * 8, count, key);
}

// Processors with AVX-512 store the opaque pixels of a keyed block under a mask, so the
// destination is not read: a keyed row then costs what an opaque one does.
bool HasMaskedStores() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return has;
}

// The keyed counterpart of PermuteRow for processors that pass HasMaskedStores; blocks without a
// window and the tail are handled as there.
__attribute__((target("avx2,avx512f,avx512vl"))) void PermuteRowMasked(
    std::uint32_t* __restrict dst, const std::uint32_t* __restrict src, const std::int32_t* columns,
    const std::int32_t* bases, const std::int32_t* offsets, std::int64_t count, std::uint32_t key) {
    const std::int64_t blocks = count / 8;
    const __m256i bits = _mm256_set1_epi32(static_cast<int>(kColourBits));
    const __m256i keyBits = _mm256_set1_epi32(static_cast<int>(key & kColourBits));
    for (std::int64_t b = 0; b < blocks; ++b) {
        std::uint32_t* out = dst + 8 * b;
        const std::int32_t base = bases[b];
        if (base < 0) {
            SampleOneByOne<true>(dst, src, columns, 8 * b, 8 * b + 8, key);
            continue;
        }
        const __m256i v = SampledBlock(src, base, offsets + 8 * b);
        // One bit per pixel, set where the colour differs from the key; the store touches only
        // those pixels.
        const __mmask8 opaque =
            _mm256_mask_cmpneq_epi32_mask(0xFF, _mm256_and_si256(v, bits), keyBits);
        _mm256_mask_storeu_epi32(out, opaque, v);
    }
    SampleOneByOne<true>(dst, src, columns, blocks * 8, count, key);
}
#endif

}  // namespace

// Only the pointer to the columns is kept, so the caller's array must stay in place and unchanged
// until the last row is sampled.
void RowSampler::Prepare(const std::int32_t* columns, std::int64_t count,
                         std::int32_t sourceWidth) {
    columns_ = columns;
    count_ = count;
    vector_ = false;
#if defined(VELMORA_PERMUTE_SAMPLING)
    if (!HasAvx2() || count < 8) {
        return;
    }
    const std::int64_t blocks = count / 8;
    bases_.resize(static_cast<std::size_t>(blocks));
    offsets_.resize(static_cast<std::size_t>(blocks) * 8);
    std::int64_t usable = 0;
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int32_t* block = columns + 8 * b;
        const std::int32_t low = *std::min_element(block, block + 8);
        const std::int32_t high = *std::max_element(block, block + 8);
        // The window of eight is read whole, so it must lie inside the source row.
        const std::int32_t base = std::min(low, sourceWidth - 8);
        // With a source 20 wide and columns 14 14 15 15 16 16 17 17, base is min(14, 12) = 12 and
        // the offsets become 2 2 3 3 4 4 5 5. A base below zero means the source row has fewer
        // than eight pixels.
        if (high - base > 7 || base < 0) {
            bases_[static_cast<std::size_t>(b)] = -1;
            continue;
        }
        bases_[static_cast<std::size_t>(b)] = base;
        for (int i = 0; i < 8; ++i) {
            offsets_[static_cast<std::size_t>(8 * b + i)] = block[i] - base;
        }
        ++usable;
    }
    // The vector path is taken when at least half the blocks have a window: of five blocks, three
    // suffice and two do not.
    vector_ = usable * 2 >= blocks;
#else
    (void)sourceWidth;
#endif
}

// The two rows must not overlap, as __restrict promises the compiler.
void RowSampler::Sample(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src) const {
#if defined(VELMORA_PERMUTE_SAMPLING)
    if (vector_) {
        PermuteRow<false>(dst, src, columns_, bases_.data(), offsets_.data(), count_, 0);
        return;
    }
#endif
    const std::int32_t* __restrict columns = columns_;
    const std::int64_t count = count_;
    for (std::int64_t i = 0; i < count; ++i) {
        dst[i] = src[columns[i]];
    }
}

void RowSampler::SampleKeyed(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
                             std::uint32_t key) const {
#if defined(VELMORA_PERMUTE_SAMPLING)
    if (vector_) {
        if (HasMaskedStores()) {
            PermuteRowMasked(dst, src, columns_, bases_.data(), offsets_.data(), count_, key);
            return;
        }
        PermuteRow<true>(dst, src, columns_, bases_.data(), offsets_.data(), count_, key);
        return;
    }
#endif
    const std::int32_t* __restrict columns = columns_;
    const std::int64_t count = count_;
    const std::uint32_t k = key & kColourBits;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::uint32_t v = src[columns[i]];
        // Storing the old value back for keyed pixels keeps the loop free of a branch.
        dst[i] = ((v & kColourBits) != k) ? v : dst[i];
    }
}

}  // namespace velmora::render
