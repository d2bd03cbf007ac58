#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace velmora::render {

// Leaves new elements uninitialised: a decoder overwrites every pixel anyway, and clearing a
// picture's memory first costs as much as a tenth of decoding it.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    explicit UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// 32-bit pixels of a surface or a decoded picture.
using PixelStore = std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>>;

}  // namespace velmora::render
