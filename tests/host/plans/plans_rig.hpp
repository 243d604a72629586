/*
 * Lets a test send a request to the plans routes and then look at the outcome from three sides:
 * the reply, the messages that went out to the screens, and the rows left in the plans table. The
 * members depend on each other in declaration order, from the directory to the storage opened in
 * it and from the channel to its receiver, so their order must be kept.
 */
#pragma once
// The plans router over the real plans service, its real store in a fresh data directory and
// the real event publisher, driven through Router::handle with fabricated requests.
#include <memory>
#include <string>
#include <vector>

#include "application/broadcast/broadcast_fakes.hpp"
#include "application/liturgy/liturgy_service.hpp"
#include "host/http/router.hpp"
#include "host/realtime/broadcast_channel.hpp"
#include "host/realtime/ws_event_publisher.hpp"
#include "host/routes/plans_routes.hpp"
#include "infrastructure/liturgy/storage_plan_repository.hpp"
#include "infrastructure/shared/uuid_generator.hpp"
#include "infrastructure/storage/storage.hpp"
#include "support/raw_db.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::test {

struct PlansRig {
    // Declared first and therefore destroyed last, after the rig has let go of its storage.
    testing::ScratchDir dir;
    std::shared_ptr<infra::storage::Storage> storage = *infra::storage::Storage::open(dir.path());
    std::shared_ptr<host::realtime::BroadcastChannel> channel = std::make_shared<host::realtime::BroadcastChannel>(128);
    // Subscribed before the constructor body builds the plans service, so anything published from
    // then on can be read by messages().
    std::unique_ptr<host::realtime::BroadcastChannel::Receiver> screen = channel->subscribe();
    std::shared_ptr<FakeRevision> revision = std::make_shared<FakeRevision>();
    std::shared_ptr<app::liturgy::LiturgyService> plans;
    BroadcastRig live_ports;
    std::shared_ptr<app::broadcast::BroadcastService> live = live_ports.service();
    host::http::Router router;

    explicit PlansRig(std::vector<domain::liturgy::ServicePlan> initial = {}) {
        auto ids = std::make_shared<infra::UuidGenerator>();
        // The rig keeps no handle to the second channel, so what is sent there does not show up in
        // messages().
        auto publisher = std::make_shared<host::realtime::WsEventPublisher>(
            channel, std::make_shared<host::realtime::BroadcastChannel>(512));
        plans = std::make_shared<app::liturgy::LiturgyService>(
            std::make_shared<infra::liturgy::StoragePlanRepository>(storage, ids), ids, publisher, revision,
            std::move(initial));
        router = host::routes::plans_router({plans, [p = plans] { return p->active_plan(); }, {live}});
    }

    // Runs the handler on the calling thread. The target is also used as the path, without
    // splitting off a query string, and a null content_type sends no such header.
    host::http::HttpResponse request(const std::string& method, const std::string& target, const std::string& body = "",
                                     const char* content_type = "application/json") {
        host::http::HttpRequest req;
        req.method = method;
        req.target = req.path = target;
        if (content_type) req.headers.set("Content-Type", content_type);
        req.body = body;
        req.peer = {"127.0.0.1", 50000};
        return router.handle(req);
    }
    // Every message sent to the screens since the last call.
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        // Stops at the first Empty result. A result of another kind that has no text is passed
        // over and does not end the loop.
        for (auto r = screen->try_recv(); r.kind != host::realtime::BroadcastChannel::Received::Kind::Empty;
             r = screen->try_recv())
            if (r.text) out.push_back(*r.text);
        return out;
    }
    RawDb raw() { return RawDb(dir.path() / infra::storage::kDatabaseFile); }
    // Reads through a RawDb made for this call, bypassing the service, and sorts by position so
    // that a test can compare the stored order as well.
    std::vector<std::string> table() { return raw().rows("SELECT id, payload FROM plans ORDER BY position"); }
};

}  // namespace orvane::test
