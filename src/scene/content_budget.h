#pragma once

#include <cstdint>

#include "base/memory_budget.h"
#include "render/surface.h"

namespace velmora::scene {

// What a decoded picture holds while it lives: its pixel rows and the surface itself.
std::uint64_t PictureBytes(const render::CSurface& picture);

// Takes a decoded picture's bytes from the Work's budget (none: unbounded); the reservation is
// not held when the budget refuses them, and the picture is then not to be kept.
base::BudgetReservation ReservePicture(base::MemoryBudget* budget, const render::CSurface& picture);

}  // namespace velmora::scene
