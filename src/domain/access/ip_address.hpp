#pragma once
// IP address literals as the access rules read them, parsed without any platform call.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::domain::access {

struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address uses the first four

    // IPv4 127.0.0.0/8, or exactly ::1.
    bool is_loopback() const;
    bool operator==(const IpAddress&) const = default;
};

// Four decimal numbers 0..255 joined by dots, without leading zeros.
std::optional<IpAddress> parse_ipv4(std::string_view text);
// Any standard IPv6 text form: hex groups, one "::", an IPv4 tail; no zone index.
std::optional<IpAddress> parse_ipv6(std::string_view text);
std::optional<IpAddress> parse_ip_address(std::string_view text);

}  // namespace orvane::domain::access
