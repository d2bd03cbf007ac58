#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace velmora::base {

// The reason an operation failed, as it is handed to an Expected.
template <typename E>
struct Unexpected {
    E reason;
};
template <typename E>
Unexpected(E) -> Unexpected<E>;

// The value an operation made, or the reason it could not make it. The names follow
// std::expected, which the web build's library does not offer yet, so callers read the same once
// it can take its place. The reason is a type of its own even where it is text like the value, so
// a value is never taken for a reason.
template <typename T, typename E = std::string>
class Expected {
  public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename R>
    Expected(Unexpected<R> failure) : state_(std::in_place_index<1>, std::move(failure.reason)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // The value; asking a failure for it is a programming error and ends the program at once
    // rather than reading what is not there.
    T& value() & { return *Checked(std::get_if<0>(&state_)); }
    const T& value() const& { return *Checked(std::get_if<0>(&state_)); }
    T&& value() && { return std::move(*Checked(std::get_if<0>(&state_))); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The reason; the same holds for a success asked for one.
    const E& error() const& { return *Checked(std::get_if<1>(&state_)); }
    E&& error() && { return std::move(*Checked(std::get_if<1>(&state_))); }

  private:
    template <typename P>
    static P* Checked(P* part) {
        if (part == nullptr) {
            std::abort();
        }
        return part;
    }
    std::variant<T, E> state_;
};

}  // namespace velmora::base
