/*
 * Counts reserved bytes against a fixed limit with atomics, without a lock. BudgetReservation ties
 * a share of that count to an object's lifetime and gives it back in Reset, so the budget must
 * outlive the reservations that hold from it.
 */
#include "base/memory_budget.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmora::base {

std::uint64_t MemoryBudget::DefaultLimit() {
    if (const char* text = std::getenv("VELMORA_MEMORY_BUDGET_MB")) {
        std::uint64_t mebibytes = 0;
        const char* end = text + std::strlen(text);
        auto [ptr, ec] = std::from_chars(text, end, mebibytes);
        // The whole text must be a number, and one that survives the shift to bytes: "512" gives
        // 536870912, while "512MB" falls through to the physical memory.
        if (ec == std::errc() && ptr == end && mebibytes > 0 && mebibytes < (UINT64_MAX >> 20)) {
            return mebibytes << 20;
        }
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::uint64_t{1} << 30;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 2;
}

bool MemoryBudget::Reserve(std::uint64_t bytes) {
    std::uint64_t used = used_.load(std::memory_order_relaxed);
    do {
        // Compares by subtraction because used + bytes could wrap around. With a limit of 100 and
        // 70 used, 40 is refused since 70 > 60.
        if (bytes > limit_ || used > limit_ - bytes) {
            refusals_.fetch_add(1, std::memory_order_relaxed);
            // A failed exchange reloads used, so the limit is checked again against the current
            // count.
            return false;
        }
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    std::uint64_t peak = peak_.load(std::memory_order_relaxed);
    // Raises the peak only while this total is higher, so a thread with a smaller total cannot
    // lower it.
    while (used + bytes > peak &&
           !peak_.compare_exchange_weak(peak, used + bytes, std::memory_order_relaxed)) {
    }
    return true;
}

void MemoryBudget::Release(std::uint64_t bytes) {
    used_.fetch_sub(bytes, std::memory_order_relaxed);
}

BudgetReservation::BudgetReservation(MemoryBudget* budget, std::uint64_t bytes) {
    if (budget == nullptr || bytes == 0) {
        return;
    }
    held_ = budget->Reserve(bytes);
    if (held_) {
        budget_ = budget;
        bytes_ = bytes;
    }
}

BudgetReservation::BudgetReservation(BudgetReservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)),
      bytes_(std::exchange(other.bytes_, 0)),
      held_(std::exchange(other.held_, true)) {}

BudgetReservation& BudgetReservation::operator=(BudgetReservation&& other) noexcept {
    if (this != &other) {
        Reset();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        held_ = std::exchange(other.held_, true);
    }
    return *this;
}

bool BudgetReservation::GrowTo(MemoryBudget* budget, std::uint64_t bytes) {
    MemoryBudget* from = budget_ != nullptr ? budget_ : budget;
    if (from == nullptr || bytes <= bytes_) {
        return true;
    }
    // Only the difference is taken: growing from 4096 to 10000 bytes reserves 5904 more.
    if (!from->Reserve(bytes - bytes_)) {
        return false;
    }
    budget_ = from;
    bytes_ = bytes;
    held_ = true;
    return true;
}

void BudgetReservation::Reset() {
    if (budget_ != nullptr) {
        budget_->Release(bytes_);
    }
    budget_ = nullptr;
    bytes_ = 0;
    held_ = true;
}

}  // namespace velmora::base
