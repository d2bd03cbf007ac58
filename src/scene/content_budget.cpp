/*
 * Works out the bytes a decoded picture occupies and reserves them in a memory budget.
 */
#include "scene/content_budget.h"

#include <algorithm>

namespace velmora::scene {

std::uint64_t PictureBytes(const render::CSurface& picture) {
    // A row counts as at least four bytes per pixel, so 100 pixels cost 400 even with a smaller
    // pitch.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(
        std::max<std::int64_t>(picture.Pitch(), std::int64_t{picture.Width()} * 4));
    return sizeof(render::CSurface) +
           rowBytes * static_cast<std::uint64_t>(std::max(picture.Height(), 0));
}

base::BudgetReservation ReservePicture(base::MemoryBudget* budget,
                                       const render::CSurface& picture) {
    return base::BudgetReservation(budget, PictureBytes(picture));
}

}  // namespace velmora::scene
