/*
 * Compares two texts by gathering all differences before giving a verdict.
 */
#include "domain/access/pairing_secret.hpp"

#include <cstdint>

namespace orvane::domain::access {

bool constant_time_equals(std::string_view a, std::string_view b) {
    // Unequal lengths leave a nonzero bit here, so zero padding cannot make "a" equal "a" plus a
    // NUL byte.
    std::size_t acc = a.size() ^ b.size();
    std::size_t n = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = i < a.size() ? static_cast<std::uint8_t>(a[i]) : std::uint8_t(0);
        auto y = i < b.size() ? static_cast<std::uint8_t>(b[i]) : std::uint8_t(0);
        acc |= std::size_t(x ^ y);
    }
    return acc == 0;
}

}  // namespace orvane::domain::access
