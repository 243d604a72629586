/*
 * Gives wall-clock milliseconds since the epoch; a time before the epoch reads as 0, not a huge
 * unsigned value.
 */
#include "infrastructure/shared/system_clock.hpp"

#include <chrono>

namespace orvane::infra {

std::uint64_t SystemClock::now_ms() const {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace orvane::infra
