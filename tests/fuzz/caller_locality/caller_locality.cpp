// Whether a request without a token comes from the host computer, which then acts as an admin:
// the Host and Origin headers are the client's bytes. Whatever they hold, a caller whose peer is
// not a loopback address is never host-local, and an IP literal that parses prints back as
// itself once normalised.
//
// Input: one byte choosing the peer, then the Host value, a line feed, the Origin value, a line
// feed, and an address literal as the connection would report it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "domain/access/locality.hpp"
#include "domain/shared/text.hpp"

namespace {

namespace access = orvane::domain::access;

void check(bool ok) {
    if (!ok) std::abort();
}

std::string_view take_line(std::string_view& rest) {
    auto newline = rest.find('\n');
    auto line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    return line;
}

std::string print(const access::IpAddress& ip) {
    char text[64];
    if (!ip.v6) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip.bytes[0], ip.bytes[1], ip.bytes[2], ip.bytes[3]);
        return text;
    }
    std::string out;
    for (int i = 0; i < 16; i += 2) {
        std::snprintf(text, sizeof text, "%s%x", i ? ":" : "", (ip.bytes[i] << 8) | ip.bytes[i + 1]);
        out += text;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto host = take_line(rest);
    auto origin = take_line(rest);
    auto literal = rest;

    const char* peers[] = {"127.0.0.1", "::1", "127.9.8.7", "192.168.1.30", "::ffff:127.0.0.1", "fe80::1"};
    const char* peer_text = peers[data[0] % std::size(peers)];
    auto peer = data[0] & 0x80 ? std::nullopt : access::parse_ip_address(peer_text);
    const bool loopback_peer = peer && peer->is_loopback();

    for (auto h : {std::optional<std::string_view>(host), std::optional<std::string_view>()})
        for (auto o : {std::optional<std::string_view>(origin), std::optional<std::string_view>()})
            if (access::is_host_local(peer, o, h)) {
                check(loopback_peer);
                check(!h || access::host_header_is_local(*h));
                check(!o || orvane::domain::is_blank(*o) || access::origin_is_allowed(*o));
            }

    (void)access::AccessPolicy::classify_path(literal);
    if (auto ip = access::parse_ip_address(literal)) {
        auto again = access::parse_ip_address(print(*ip));
        check(again && *again == *ip);
        if (ip->is_loopback()) check(access::host_header_is_local(ip->v6 ? "[" + print(*ip) + "]" : print(*ip)));
    }
    return 0;
}
