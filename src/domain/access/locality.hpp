#pragma once
// The two stateless rules of access: which class of caller a path needs, and whether a request
// without a token comes from the host computer itself (which then acts as an admin).
#include <optional>
#include <string_view>

#include "domain/access/ip_address.hpp"

namespace orvane::domain::access {

enum class RouteAccess { Public, Admin, Authenticated };

// What one request tells about its caller; the texts are borrowed from the request.
struct CallerFacts {
    std::optional<std::string_view> token;   // bearer session token
    std::optional<std::string_view> origin;  // "Origin" header
    std::optional<std::string_view> host;    // "Host" header
    std::optional<IpAddress> peer;           // the connection's remote end, without port
};

struct AccessPolicy {
    // Byte tests on the path as received (not decoded, not normalised).
    static RouteAccess classify_path(std::string_view path);
};

// Loopback peer, a Host header that looks local (or none), and an allowed (or absent or blank)
// Origin.
bool is_host_local(const std::optional<IpAddress>& peer, std::optional<std::string_view> origin,
                   std::optional<std::string_view> host);
// Also the origin predicate of the CORS layer.
bool origin_is_allowed(std::string_view origin);
// Any IP literal counts, as does localhost and its subdomains, with an optional numeric port.
bool host_header_is_local(std::string_view host);

}  // namespace orvane::domain::access
