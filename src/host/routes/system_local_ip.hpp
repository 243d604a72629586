#pragma once
#include <optional>
#include <string>

namespace orvane::host::routes {

// The IPv4 address through which this computer reaches the network, found by connecting UDP
// sockets (which sends nothing) to a few well-known addresses; none when only loopback or
// link-local addresses are routable.
std::optional<std::string> get_local_ip();

}  // namespace orvane::host::routes
