#pragma once

#include <cstdint>
#include <vector>

namespace velmora::render {

// Nearest-neighbour sampling of one row through a column map: destination pixel i takes source
// pixel columns[i]. Where eight neighbouring destination pixels come from a window of at most
// eight source pixels (any enlargement, mild reductions, mirrored or not), the processor's
// vector permute does the eight at once; elsewhere they are taken one by one.
class RowSampler {
  public:
    // The map for rows of `count` destination pixels from source rows `sourceWidth` long.
    void Prepare(const std::int32_t* columns, std::int64_t count, std::int32_t sourceWidth);

    void Sample(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src) const;
    // Source pixels whose colour bits equal the key's leave the destination pixel as it is.
    void SampleKeyed(std::uint32_t* __restrict dst, const std::uint32_t* __restrict src,
                     std::uint32_t key) const;

  private:
    const std::int32_t* columns_ = nullptr;
    std::int64_t count_ = 0;
    bool vector_ = false;
    std::vector<std::int32_t> bases_;    // per block of eight: first source pixel, or -1
    std::vector<std::int32_t> offsets_;  // per block: eight offsets from its first pixel
};

}  // namespace velmora::render
