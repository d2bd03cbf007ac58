#pragma once

#include <atomic>
#include <cstdint>

namespace velmora::base {

// The bytes of decoded content (pictures, sequences, frame stores, sound buffers, inflated object
// data) that one Work may hold at once. A piece of content reserves its bytes before it allocates
// them; an object whose reservation is refused fails to build instead of taking the machine's
// memory. Thread-safe, so decoding threads may reserve too.
class MemoryBudget {
  public:
    static constexpr std::uint64_t kUnlimited = UINT64_MAX;

    explicit MemoryBudget(std::uint64_t limitBytes = DefaultLimit()) : limit_(limitBytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Half of the physical memory, or VELMORA_MEMORY_BUDGET_MB when that is set to a positive
    // number of mebibytes.
    static std::uint64_t DefaultLimit();

    // Takes bytes from the budget; false (and nothing taken) when they would pass the limit.
    bool Reserve(std::uint64_t bytes);
    void Release(std::uint64_t bytes);

    std::uint64_t Used() const { return used_.load(std::memory_order_relaxed); }
    // The most bytes held at once since the budget was made: what a piece of content really
    // took on its way, even when it gave everything back by the end.
    std::uint64_t Peak() const { return peak_.load(std::memory_order_relaxed); }
    std::uint64_t Limit() const { return limit_; }
    // How many reservations were refused: content left out for want of room, which says nothing
    // against the file that holds it.
    std::uint64_t Refusals() const { return refusals_.load(std::memory_order_relaxed); }

  private:
    std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
    std::atomic<std::uint64_t> peak_{0};
    std::atomic<std::uint64_t> refusals_{0};
};

// Bytes held from a budget for as long as the reservation lives. An empty reservation (no budget
// or nothing reserved) holds nothing.
class BudgetReservation {
  public:
    BudgetReservation() = default;
    // Reserves bytes; check Held() to learn whether the budget allowed them. A null budget allows
    // everything.
    BudgetReservation(MemoryBudget* budget, std::uint64_t bytes);
    BudgetReservation(BudgetReservation&& other) noexcept;
    BudgetReservation& operator=(BudgetReservation&& other) noexcept;
    BudgetReservation(const BudgetReservation&) = delete;
    BudgetReservation& operator=(const BudgetReservation&) = delete;
    ~BudgetReservation() { Reset(); }

    // Widens the reservation to `bytes` in all, taking the difference from the budget it holds
    // from, or from `budget` when it holds nothing yet (none = unlimited). Storage that grows
    // with decoded data grows its reservation this way, before each allocation. False, and the
    // reservation unchanged, when the budget refuses.
    bool GrowTo(MemoryBudget* budget, std::uint64_t bytes);

    bool Held() const { return held_; }
    std::uint64_t Bytes() const { return bytes_; }
    void Reset();

  private:
    MemoryBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
    bool held_ = true;
};

}  // namespace velmora::base
