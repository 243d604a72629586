/*
 * Pins down how a request is judged by where it comes from and what it asks for. Paths are sorted
 * into public, authenticated and admin routes; Host and Origin headers are tested for
 * local-looking values; and is_host_local joins a peer address with both headers into one answer.
 * Address parsing sits underneath, since a text that is not a strict IP literal cannot count as
 * loopback. The tables hold near misses beside each accepted form, as the boundaries matter more
 * than the plain cases.
 */
#include "domain/access/locality.hpp"

#include <gtest/gtest.h>

namespace orvane::domain::access {
namespace {

TEST(AccessPolicy, ClassifiesPathsByTheirBytes) {
    struct Case {
        const char* path;
        RouteAccess expected;
    };
    // Matching is on raw bytes: case counts, a trailing slash makes another path, and %61 is not
    // decoded to "a". The admin prefixes end in a slash, so "/api/v1/admin" itself is only
    // Authenticated. The "/api" prefix has no such boundary, which puts "/apix" behind
    // authentication too. What matches no API prefix is Public.
    const Case cases[] = {
        {"/", RouteAccess::Public},
        {"", RouteAccess::Public},
        {"/ws", RouteAccess::Public},
        {"/overlay/lower-third", RouteAccess::Public},
        {"/assets/x.js", RouteAccess::Public},
        {"/ap", RouteAccess::Public},
        {"/API/v1/plans", RouteAccess::Public},
        {"/api/info", RouteAccess::Public},
        {"/api/v1/info", RouteAccess::Public},
        {"/api/v1/pairing/verify", RouteAccess::Public},
        {"/api/v1/info/", RouteAccess::Authenticated},
        {"/api/v1/pairing/verify/", RouteAccess::Authenticated},
        {"/api/v1/pairing/session", RouteAccess::Authenticated},
        {"/api/v1/admin/clients", RouteAccess::Admin},
        {"/api/v1/admin/", RouteAccess::Admin},
        {"/api/v1/server/stop", RouteAccess::Admin},
        {"/api/v1/admin", RouteAccess::Authenticated},
        {"/api/v1/server", RouteAccess::Authenticated},
        {"/api/v1/%61dmin/clients", RouteAccess::Authenticated},
        {"/api", RouteAccess::Authenticated},
        {"/apix", RouteAccess::Authenticated},
        {"/api/v1/plans", RouteAccess::Authenticated},
    };
    for (const auto& c : cases) EXPECT_EQ(AccessPolicy::classify_path(c.path), c.expected) << c.path;
}

TEST(HostHeader, LooksLocalForLocalhostAndIpLiterals) {
    struct Case {
        const char* host;
        bool local;
    };
    const Case cases[] = {
        {"localhost:4949", true},
        {"LOCALHOST.", true},
        {"localhost...", true},
        {"app.localhost", true},
        {".localhost", true},
        {"localhost:", true},
        {"  localhost  ", true},
        {"192.168.1.20:4949", true},
        {"10.0.0.1", true},
        {"[::1]:4949", true},
        {"[fe80::1]", true},
        {"[::ffff:10.0.0.1]:80", true},
        {"[::1]:", true},
        {"example.org", false},
        {"notlocalhost", false},
        {"localhost:abc", false},
        {"localhost:49a", false},
        {"192.168.01.20", false},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"", false},
        {"   ", false},
        {"...", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[::1]:x", false},
        {"[fe80::1%eth0]", false},
        {"[localhost]", false},
        {"::1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(host_header_is_local(c.host), c.local) << c.host;
}

TEST(Origin, AllowsOnlyLoopbackOriginsOfKnownSchemes) {
    struct Case {
        const char* origin;
        bool allowed;
    };
    const Case cases[] = {
        {"http://localhost:5173", true},
        {"https://tauri.localhost", true},
        {"tauri://localhost", true},
        {"HTTP://LOCALHOST", true},
        {"http://127.0.0.2", true},
        {"http://[::1]:8080", true},
        {"http://[::1", true},
        {"http://localhost/path", true},
        {"http://evil@localhost", true},
        {"null", false},
        {"localhost:5173", false},
        {"http://192.168.1.20:4949", false},
        {"tauri://tauri.localhost", false},
        {"ws://localhost", false},
        {"http://localhost@evil.example", false},
        {"http://app.localhost", false},
        {"http://[::2]", false},
        {"http://[::ffff:127.0.0.1]", false},
        {"http://0177.0.0.1", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(origin_is_allowed(c.origin), c.allowed) << c.origin;
}

TEST(HostLocal, NeedsALoopbackPeerAndLocalLookingHeaders) {
    // Reads IPv6 text as well, in spite of its name; the rows for ::1 and ::2 rely on that.
    auto v4 = [](const char* s) { return parse_ip_address(s); };
    struct Case {
        std::optional<IpAddress> peer;
        std::optional<std::string_view> origin;
        std::optional<std::string_view> host;
        bool local;
    };
    // All three parts must agree. A missing header does not count against the request, and an
    // Origin that is empty or only spaces is treated as missing, but the text "null" is a real
    // origin and fails. An unknown peer is not local, whatever the headers say.
    const Case cases[] = {
        {v4("127.0.0.1"), std::nullopt, "localhost:4949", true},
        {v4("127.5.6.7"), std::nullopt, std::nullopt, true},
        {v4("::1"), "http://localhost:3000", "[::1]:4949", true},
        {v4("127.0.0.1"), "   ", "localhost", true},
        {v4("127.0.0.1"), "", "localhost", true},
        {v4("127.0.0.1"), "null", "localhost", false},
        {v4("127.0.0.1"), std::nullopt, "example.org", false},
        {v4("192.168.1.30"), std::nullopt, "localhost:4949", false},
        {v4("192.168.1.30"), "http://localhost", std::nullopt, false},
        {std::nullopt, std::nullopt, "localhost", false},
        {v4("::2"), std::nullopt, std::nullopt, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Rows are told apart by index, because peer and headers may be absent and give no text to
        // print.
        EXPECT_EQ(is_host_local(c.peer, c.origin, c.host), c.local) << "case " << i;
    }
}

TEST(IpAddress, ParsesStandardFormsOnly) {
    struct Case {
        const char* text;
        bool valid;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true, true},
        {"0.0.0.0", true, false},
        {"255.255.255.255", true, false},
        {"::1", true, true},
        {"0:0:0:0:0:0:0:1", true, true},
        {"::", true, false},
        {"fe80::1", true, false},
        {"2001:DB8::8:800:200C:417A", true, false},
        {"::ffff:127.0.0.1", true, false},
        {"1:2:3:4:5:6:7:8", true, false},
        {"1:2:3:4:5:6:7::", true, false},
        {"1:2:3:4:5:6:7:8:9", false, false},
        {"1:2:3:4:5:6:7::8", false, false},
        {"1::2::3", false, false},
        {"12345::", false, false},
        {":::", false, false},
        {"1.2.3.4::", false, false},
        {"::1.2.3.04", false, false},
        {"1.2.3.4.5", false, false},
        {"1..2.3", false, false},
        {" 127.0.0.1", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        auto ip = parse_ip_address(c.text);
        EXPECT_EQ(ip.has_value(), c.valid) << c.text;
        // Invalid texts yield no address to ask, so their loopback column is not checked.
        if (ip) {
            EXPECT_EQ(ip->is_loopback(), c.loopback) << c.text;
        }
    }
}

}  // namespace
}  // namespace orvane::domain::access
