#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::host::runtime {

inline constexpr std::uint16_t kDefaultPort = 4949;

// An optional "+" and decimal digits up to 65535, nothing else; anything else gives 4949.
std::uint16_t parse_port(std::optional<std::string_view> value);
std::uint16_t port_from_env();

}  // namespace orvane::host::runtime
