#pragma once
#include <cstdint>

namespace orvane::app {

// Wall-clock time in milliseconds since the Unix epoch (0 before the epoch).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t now_ms() const = 0;
};

}  // namespace orvane::app
