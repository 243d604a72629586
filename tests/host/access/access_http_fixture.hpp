/*
 * Runs requests through the access service and the router in memory, with no socket. Fakes for
 * time, secrets, storage and events go into the service, and the tests hold the same objects, so
 * they can move the clock or count saves between requests. The listening port and the local
 * address are read through callbacks, so a test may change them after construction.
 */
#pragma once
// A router with the CORS layer and the authentication middleware over the system routes and a
// few stand-in feature routes, and requests fabricated with a peer and headers.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "application/access/fake_access_ports.hpp"
#include "host/auth/auth.hpp"
#include "host/http/json_body.hpp"
#include "host/routes/system_routes.hpp"

namespace orvane::host::access_testing {

using app::access::testing::FakeClock;
using app::access::testing::CountingSecrets;
using app::access::testing::MemoryDeviceRepository;
using app::access::testing::RecordingPublisher;

inline const char* kLoopback = "127.0.0.1";
inline const char* kLanPeer = "192.168.1.30";

// The target is a copy of the path, with no query split off. Headers are added in the order
// listed, which matters when a name repeats.
inline http::HttpRequest request(std::string method, std::string path, std::string peer,
                                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    http::HttpRequest r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.target = r.path;
    r.peer.ip = std::move(peer);
    for (auto& [k, v] : headers) r.headers.add(k, v);
    return r;
}

// Sends from the LAN unless told otherwise, so the caller does not pass as the host computer. The
// content type is needed: pairing answers 415 without it.
inline http::HttpRequest json_post(std::string path, std::string body, std::string peer = kLanPeer) {
    auto r = request("POST", std::move(path), std::move(peer), {{"Content-Type", "application/json"}});
    r.body = std::move(body);
    return r;
}

inline http::Json body_of(const http::HttpResponse& res) { return http::Json::parse(res.body); }

class AccessHttpFixture {
public:
    explicit AccessHttpFixture(bool require_approval = false) {
        app::access::SessionMap sessions = {
            {"tok-admin", {"d-admin", "Admin", domain::access::UserRole::Admin}},
            {"tok-op", {"d-op", "Op", domain::access::UserRole::Operator}},
            {"tok-disp", {"d-disp", "Disp", domain::access::UserRole::Display}},
        };
        access = std::make_shared<app::access::AccessService>(clock, secrets, repo, events, std::move(sessions),
                                                              require_approval);
        routes::SystemRouteDeps deps;
        deps.access = access;
        deps.clients = clients;
        deps.server_id = "srv-1";
        deps.display_name = "Hall server";
        deps.version = "9.9.9";
        // Both callbacks read this object's members at the time of the call, so the router must
        // not outlive the fixture.
        deps.listening_port = [this] { return port; };
        deps.local_ip = [this] { return local_ip; };
        router = routes::system_routes(std::move(deps));
        // A stand-in feature route that reports the role the middleware stored.
        auto echo_role = [](http::HttpRequest& r) {
            auto role = auth::caller_role(r);
            return http::HttpResponse::text(200, role ? std::string(domain::access::wire_text(*role)) : "none");
        };
        router.add({"GET", "POST", "DELETE"}, "/api/v1/plans", echo_role);
        router.add({"GET", "DELETE"}, "/api/v1/admin/clients", echo_role);
        router.fallback([](http::HttpRequest& r) {
            if (r.path.starts_with("/api")) return http::json_response(404, http::Json{{"error", "not_found"}});
            return http::HttpResponse::text(200, "client file");
        });
        // The layer added last runs first. With CORS outside authentication, a preflight without a
        // token is answered and a 401 still gets its CORS headers; the other order would lose
        // both.
        router.layer(auth::auth_middleware(access));
        router.layer(auth::cors_layer());
    }

    // A copied router would still hold callbacks into the first object.
    AccessHttpFixture(const AccessHttpFixture&) = delete;
    AccessHttpFixture& operator=(const AccessHttpFixture&) = delete;

    http::HttpResponse handle(http::HttpRequest r) { return router.handle(r); }
    // Asks as a loopback caller without a token. The service must grant the session, since the
    // result is used without a check.
    std::string pin() {
        return access->pairing_session(domain::access::CallerFacts{{}, {}, {}, domain::access::parse_ip_address(kLoopback)})
            ->pin;
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<CountingSecrets> secrets = std::make_shared<CountingSecrets>();
    std::shared_ptr<MemoryDeviceRepository> repo = std::make_shared<MemoryDeviceRepository>();
    std::shared_ptr<RecordingPublisher> events = std::make_shared<RecordingPublisher>();
    std::shared_ptr<realtime::ConnectedClients> clients = std::make_shared<realtime::ConnectedClients>();
    std::shared_ptr<app::access::AccessService> access;
    std::uint16_t port = 4949;
    std::optional<std::string> local_ip = "192.168.1.20";
    http::Router router;
};

}  // namespace orvane::host::access_testing
