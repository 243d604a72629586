/*
 * Binds the app::Clock interface to the system clock, holding no state.
 */
#pragma once
#include "application/shared/clock.hpp"

namespace orvane::infra {

class SystemClock final : public app::Clock {
public:
    std::uint64_t now_ms() const override;
};

}  // namespace orvane::infra
