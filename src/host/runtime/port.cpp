/*
 * Turns the text of the PORT variable into a port number, falling back to the default instead of
 * failing.
 */
#include "host/runtime/port.hpp"

#include <cstdlib>

namespace orvane::host::runtime {

std::uint16_t parse_port(std::optional<std::string_view> value) {
    if (!value) return kDefaultPort;
    auto s = *value;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return kDefaultPort;
    std::uint32_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return kDefaultPort;
        n = n * 10 + std::uint32_t(c - '0');
        // Checked after each digit, so n never exceeds 655359 and cannot wrap; "65536" stops here,
        // while "0" passes as 0.
        if (n > 65535) return kDefaultPort;
    }
    return static_cast<std::uint16_t>(n);
}

std::uint16_t port_from_env() {
    const char* v = std::getenv("PORT");
    return v ? parse_port(std::string_view(v)) : kDefaultPort;
}

}  // namespace orvane::host::runtime
