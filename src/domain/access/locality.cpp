/*
 * Decides which kind of caller a path needs and whether a request comes from the host itself. For
 * the second question the peer address, the Host text and the Origin text are tested in turn, and
 * one failing test refuses the request. Both header tests trim the text, cut out the host part,
 * lower-case names and leave IP literals to the parsers. No state is kept between calls.
 */
#include "domain/access/locality.hpp"

#include <string>

#include "domain/shared/text.hpp"

namespace orvane::domain::access {

namespace {
// True for an empty text too, so a Host of "localhost:" passes with its port left blank.
bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}
}  // namespace

RouteAccess AccessPolicy::classify_path(std::string_view path) {
    if (!path.starts_with("/api")) return RouteAccess::Public;
    // Whole-path matches: "/api/info/" with a trailing slash falls through to Authenticated.
    if (path == "/api/info" || path == "/api/v1/info" || path == "/api/v1/pairing/verify") return RouteAccess::Public;
    if (path.starts_with("/api/v1/admin/") || path.starts_with("/api/v1/server/")) return RouteAccess::Admin;
    return RouteAccess::Authenticated;
}

bool host_header_is_local(std::string_view value) {
    value = trim_unicode(value);
    if (value.empty()) return false;
    // For "[::1]:8080" close is 4, rest is ":8080" and the parser receives "::1".
    if (value.front() == '[') {
        auto close = value.find(']');
        if (close == std::string_view::npos) return false;
        auto rest = value.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !all_digits(rest.substr(1)))) return false;
        return parse_ipv6(value.substr(1, close - 1)).has_value();
    }
    auto host = value;
    // An IPv6 literal needs its brackets: a bare "::1" is split at the last colon into host ":"
    // and port "1", and the host then fails.
    if (auto colon = value.rfind(':'); colon != std::string_view::npos) {
        if (!all_digits(value.substr(colon + 1))) return false;
        host = value.substr(0, colon);
    }
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty()) return false;
    auto lower = ascii_lower(host);
    // A view into lower, which must outlive it.
    std::string_view h(lower);
    return h == "localhost" || h.ends_with(".localhost") || parse_ipv4(h).has_value();
}

bool origin_is_allowed(std::string_view value) {
    value = trim_unicode(value);
    auto sep = value.find("://");
    if (sep == std::string_view::npos) return false;
    auto scheme = ascii_lower(value.substr(0, sep));
    auto authority = value.substr(sep + 3);
    // Without a slash find gives npos and substr keeps the whole authority.
    authority = authority.substr(0, authority.find('/'));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view raw_host;
    if (!authority.empty() && authority.front() == '[') {
        raw_host = authority.substr(1);
        raw_host = raw_host.substr(0, raw_host.find(']'));
    } else {
        raw_host = authority.substr(0, authority.find(':'));
    }
    auto host = ascii_lower(raw_host);
    if (scheme == "http" || scheme == "https") {
        if (host == "localhost" || host == "tauri.localhost") return true;
        // Stricter than the Host test: an IP literal must be loopback here.
        auto ip = parse_ip_address(host);
        return ip && ip->is_loopback();
    }
    if (scheme == "tauri") return host == "localhost";
    return false;
}

bool is_host_local(const std::optional<IpAddress>& peer, std::optional<std::string_view> origin,
                   std::optional<std::string_view> host) {
    // An unknown peer counts as remote.
    if (!peer || !peer->is_loopback()) return false;
    if (host && !host_header_is_local(*host)) return false;
    if (origin && !is_blank(*origin) && !origin_is_allowed(*origin)) return false;
    return true;
}

}  // namespace orvane::domain::access
