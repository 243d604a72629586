/*
 * Wires a broadcast service, its fakes and three routers together and turns a method, target and
 * body into a request for them. The routers share one service, so a change made through one route
 * shows in the others, and tests can also reach the service, the board and the fakes directly.
 */
#pragma once
// The live routes over a live service with in-memory stores and the real slide builder, driven
// through Router::handle with fabricated requests.
#include <memory>
#include <string>

#include "application/broadcast/broadcast_fakes.hpp"
#include "host/http/router.hpp"
#include "host/navigation/slide_navigation.hpp"
#include "host/routes/history_routes.hpp"
#include "host/routes/live_routes.hpp"
#include "host/routes/text_slides_routes.hpp"

namespace orvane::test {

class SwitchableBoard final : public app::broadcast::BoardGate {
public:
    bool on_air = false;
    bool is_on_air() const override { return on_air; }
};

struct LiveRig {
    BroadcastRig base;
    // The control routes get this same object, so setting on_air between requests takes effect on
    // the next one.
    std::shared_ptr<SwitchableBoard> board = std::make_shared<SwitchableBoard>();
    std::shared_ptr<app::broadcast::BroadcastService> live;
    host::http::Router router;

    LiveRig() {
        auto ports = base.ports();
        ports.navigation = std::make_shared<host::navigation::AppNavigation>(std::make_shared<host::navigation::NoNavigationContent>());
        live = std::make_shared<app::broadcast::BroadcastService>(ports, 200);
        router.merge(host::routes::live_router({live, board}));
        router.merge(host::routes::text_slides_router({live}));
        router.merge(host::routes::history_router({live}));
    }

    host::http::HttpResponse request(const std::string& method, const std::string& target, const std::string& body = "",
                                     const char* content_type = "application/json") {
        host::http::HttpRequest req;
        req.method = method;
        req.target = target;
        // "/a?x=1" splits into the path "/a" and the query "x=1". Without a question mark q is
        // npos, and substr then takes the whole target.
        auto q = target.find('?');
        req.path = target.substr(0, q);
        if (q != std::string::npos) req.query = target.substr(q + 1);
        // A null content type leaves the header out, which differs from sending an empty one.
        if (content_type) req.headers.set("Content-Type", content_type);
        req.body = body;
        req.peer = {"127.0.0.1", 50000};
        // As the server does: from memory on the worker thread, again on the pool when asked.
        req.on_worker = true;
        auto res = router.handle(req);
        // When the pool is asked for, the first answer is dropped and the same request is handled
        // again from the start, so whatever a handler did before asking would happen twice.
        if (!req.needs_pool) return res;
        req.on_worker = false;
        req.needs_pool = false;
        return router.handle(req);
    }
    host::http::HttpResponse post(const std::string& target, const std::string& body) {
        return request("POST", target, body);
    }
    std::string live_state() { return request("GET", "/api/v1/live").body; }
};

}  // namespace orvane::test
