/*
 * Holds a result or an error in one variant whose index, not its type, tells success, so callers
 * test ok() before they read either side.
 */
#pragma once
// A value or a failure, the way every service reports its result.
#include <cassert>
#include <utility>
#include <variant>

namespace orvane::app {

template <typename E>
struct Unexpected {
    E error;
};

template <typename E>
Unexpected<std::decay_t<E>> fail(E&& e) {
    return {std::forward<E>(e)};
}

template <typename T, typename E>
class Expected {
public:
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    // Going through fail() keeps the two sides apart even when T and E are the same type, as in
    // Expected<std::string, std::string>.
    template <typename G>
    Expected(Unexpected<G> u) : v_(std::in_place_index<1>, E(std::move(u.error))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the wrong side trips the assert, or throws std::bad_variant_access where asserts are
    // compiled out.
    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { assert(!ok()); return std::get<1>(v_); }
    E& error() { assert(!ok()); return std::get<1>(v_); }

private:
    std::variant<T, E> v_;
};

// Success without a value.
struct Done {};

}  // namespace orvane::app
