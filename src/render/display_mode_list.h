#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::render {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;

    bool operator==(const DisplayMode&) const = default;
};

// The display modes a display offers: at most 128, in ascending order of width, then height,
// then colour bits. The choice of a Work's display mode depends on this order.
class DisplayModeList {
  public:
    static constexpr size_t kMaxModes = 128;

    DisplayModeList() = default;
    // The modes as a display reported them: the first 128 are kept, then sorted. This is also the
    // virtual display of tests and headless runs.
    explicit DisplayModeList(std::span<const DisplayMode> reported);

    // Appends a reported mode; false (and nothing kept) once 128 are held.
    bool Add(const DisplayMode& mode);
    // The exchange sort: each entry is compared with every later one and swapped when the later
    // one is smaller.
    void Sort();

    size_t Count() const { return modes_.size(); }
    bool Empty() const { return modes_.empty(); }
    const DisplayMode& operator[](size_t index) const { return modes_[index]; }
    std::span<const DisplayMode> Modes() const { return modes_; }

  private:
    std::vector<DisplayMode> modes_;
};

}  // namespace velmora::render
