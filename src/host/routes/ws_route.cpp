/*
 * Registers the handler that decides who a WebSocket caller is before the connection changes
 * protocol. The query is parsed first, then token, Origin, Host and peer address are gathered into
 * the facts that the access service turns into a principal, or into none. The outcome travels in a
 * WsAdmission attached to the 101 response, so whoever takes over the socket learns from it
 * whether the caller was accepted and under which device and role.
 */
#include "host/routes/ws_route.hpp"

#include <map>

#include "domain/shared/text.hpp"
#include "host/auth/auth.hpp"
#include "host/http/url.hpp"
#include "host/realtime/ws_hooks.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::host::routes {

namespace {
struct WsQuery {
    std::optional<std::string> token, device_name, device_id, monitor_type;
};

// Each field may come under one of its keys, once; a second value makes the query unreadable.
std::optional<WsQuery> read_query(std::string_view query, std::string& error) {
    auto pairs = http::parse_query(query);
    if (!pairs) {
        error = "Failed to deserialize query string: invalid UTF-8";
        return std::nullopt;
    }
    WsQuery q;
    // Maps each accepted key to the field it fills and to the one name used for that field in
    // errors. With `name=A&device_id=7&device_name=B`, A and 7 are stored, then B is refused as a
    // duplicate of `deviceName`.
    const std::map<std::string, std::pair<std::optional<std::string> WsQuery::*, const char*>> keys = {
        {"token", {&WsQuery::token, "token"}},
        {"deviceName", {&WsQuery::device_name, "deviceName"}},
        {"device_name", {&WsQuery::device_name, "deviceName"}},
        {"name", {&WsQuery::device_name, "deviceName"}},
        {"deviceId", {&WsQuery::device_id, "deviceId"}},
        {"device_id", {&WsQuery::device_id, "deviceId"}},
        {"id", {&WsQuery::device_id, "deviceId"}},
        {"monitorType", {&WsQuery::monitor_type, "monitorType"}},
        {"monitor_type", {&WsQuery::monitor_type, "monitorType"}},
    };
    for (auto& [k, v] : *pairs) {
        auto it = keys.find(k);
        // Unknown keys are skipped, even when repeated.
        if (it == keys.end()) continue;
        auto& field = q.*(it->second.first);
        if (field) {
            error = std::string("Failed to deserialize query string: duplicate field `") + it->second.second + "`";
            return std::nullopt;
        }
        field = std::move(v);
    }
    return q;
}
}  // namespace

void add_ws_route(http::Router& router, WsRouteDeps deps) {
    router.add({"GET"}, "/ws", [deps](http::HttpRequest& req) {
        if (!req.websocket_upgrade)
            return http::HttpResponse::text(400, "Connection header did not include 'upgrade'");
        std::string error;
        auto query = read_query(req.query, error);
        if (!query) return http::HttpResponse::text(400, error);

        auto origin = auth::visible_header(req.headers, "Origin");
        auto host = auth::visible_header(req.headers, "Host");
        std::optional<std::string> token;
        // A blank token counts as none, so the caller is then judged by origin, host and peer
        // alone.
        if (query->token && !domain::is_blank(*query->token)) token = query->token;

        domain::access::CallerFacts facts;
        if (token) facts.token = *token;
        if (origin) facts.origin = *origin;
        if (host) facts.host = *host;
        facts.peer = auth::peer_ip(req.peer);

        auto admission = std::make_shared<realtime::WsAdmission>();
        std::optional<domain::access::Principal> principal;
        try {
            principal = deps.access->identify(facts);
        } catch (const std::exception&) {
            // A failed lookup is treated like an unknown caller: the admission is not marked
            // accepted, and the exception does not leave the handler.
            principal.reset();
        }
        if (principal) {
            admission->accepted = true;
            // With a session, device and role come from it and the query's device fields are
            // ignored, so a client cannot rename itself through the URL. A principal without one
            // is given the admin role, with blank or absent device fields filled in.
            if (const auto* s = principal->session()) {
                admission->device_id = s->device_id;
                admission->device_name = s->device_name;
                admission->role = std::string(domain::access::wire_text(s->role));
            } else {
                admission->device_id = query->device_id && !domain::is_blank(*query->device_id) ? *query->device_id
                                                                                              : infra::random_uuid();
                admission->device_name = query->device_name && !domain::is_blank(*query->device_name)
                                             ? *query->device_name
                                             : "Панель администратора";
                admission->role = "admin";
            }
            // Another value is dropped without an error and leaves the admission's own default;
            // the match is case-sensitive.
            if (query->monitor_type && (*query->monitor_type == "general" || *query->monitor_type == "stage"))
                admission->monitor_type = *query->monitor_type;
            admission->ip = req.peer.ip.empty() ? "unknown" : req.peer.ip;
        }
        http::HttpResponse res;
        // Refused callers reach this point too, so the status does not tell a client that it was
        // admitted.
        res.status = 101;
        res.upgrade = std::move(admission);
        return res;
    });
}

}  // namespace orvane::host::routes
