#pragma once
// A visitor made of several lambdas, for std::visit over a variant of commands.

namespace orvane::domain {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace orvane::domain
