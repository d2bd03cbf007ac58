#pragma once

#include <string>
#include <utility>
#include <variant>

namespace velmora::base {

// Why an operation gave no value: one line a user can be shown.
struct Refusal {
    std::string reason;
};

// The value of an operation, or the one-line reason it has none. Converts from either, so a
// function returns `value` or `Refusal{"..."}`.
template <typename T>
class ValueOrReason {
  public:
    ValueOrReason(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ValueOrReason(Refusal refusal) : state_(std::in_place_index<1>, std::move(refusal.reason)) {}

    bool HasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    // Only when HasValue().
    T& Value() & { return std::get<0>(state_); }
    const T& Value() const& { return std::get<0>(state_); }
    T&& Value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    // Only when !HasValue().
    const std::string& Reason() const { return std::get<1>(state_); }

  private:
    std::variant<T, std::string> state_;
};

}  // namespace velmora::base
