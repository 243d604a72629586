/*
 * Lists, edits and disconnects entries of the shared ConnectedClients registry over HTTP. The edit
 * route checks the whole request before it touches the registry, then changes the entry, and last
 * passes the assignment on through the assign_monitor hook. Both routes that name a client decode
 * the id from the path first and answer 404 when the registry has no such entry.
 */
#include "host/routes/admin_clients.hpp"

#include "domain/shared/text.hpp"
#include "host/http/json_body.hpp"
#include "host/http/url.hpp"

namespace orvane::host::routes {

namespace {
using http::Json;
using http::OrderedJson;

// The entry's keys: in declared order for the list, sorted for the single-client reply.
template <class J>
J client_json(const realtime::ClientInfo& c) {
    // OrderedJson keeps the order of these assignments, so moving a line changes the list reply;
    // Json sorts its keys and is unaffected.
    J o = J::object();
    o["id"] = c.id;
    o["deviceId"] = c.device_id;
    o["role"] = c.role;
    o["deviceName"] = c.device_name;
    o["ip"] = c.ip;
    o["connectedAt"] = c.connected_at;
    // An absent status or monitor type leaves its key out instead of writing null.
    if (c.status) o["status"] = *c.status;
    if (c.monitor_type) o["monitorType"] = *c.monitor_type;
    return o;
}

std::optional<std::string> path_id(const http::HttpRequest& req) {
    return http::percent_decode(req.params.at("id"));
}
}  // namespace

void add_admin_client_routes(http::Router& router, AdminClientDeps deps) {
    auto clients = deps.clients;
    router.add_inline({"GET"}, "/api/v1/admin/clients", [clients](http::HttpRequest&) {
        OrderedJson arr = OrderedJson::array();
        for (const auto& c : clients->list()) arr.push_back(client_json<OrderedJson>(c));
        return http::json_response(200, arr);
    });

    router.add({"PATCH"}, "/api/v1/admin/clients/:id", [deps](http::HttpRequest& req) {
        auto id = path_id(req);
        if (!id) return http::HttpResponse::text(400, "Invalid URL: path segment is not valid UTF-8");
        auto body = http::read_json_body(req);
        if (auto* refusal = std::get_if<http::HttpResponse>(&body)) return std::move(*refusal);
        const auto& json = std::get<Json>(body);
        http::FieldReader fields(json);
        if (!json.is_object()) return http::unprocessable("invalid type, expected a JSON object");
        auto name = fields.text("deviceName");
        auto monitor = fields.text("monitorType");
        auto device_id = fields.text("deviceId");
        // One check covers the three reads above; it must come before their values are used.
        if (fields.failed()) return fields.failure();
        if (monitor && *monitor != "general" && *monitor != "stage")
            return http::unprocessable("monitorType: unknown variant `" + *monitor + "`, expected `general` or `stage`");

        // The edit captures locals by reference. A name such as " Hall " is stored as "Hall", and
        // one made only of whitespace leaves the old name in place.
        auto updated = deps.clients->update(*id, device_id, [&](realtime::ClientInfo& c) {
            if (name) {
                std::string trimmed(domain::trim_unicode(*name));
                if (!trimmed.empty()) c.device_name = trimmed;
            }
            if (monitor) c.monitor_type = *monitor;
        });
        if (!updated) return http::json_response(404, Json{{"error", "Client not found"}});
        try {
            // The hook may be unset, and it gets the device id of the updated entry, not the one
            // in the request.
            if (deps.assign_monitor) deps.assign_monitor(updated->device_id, name, monitor);
        } catch (const std::exception&) {
            // The entry is updated either way; the stored assignment may lag behind.
        }
        return http::json_response(200, client_json<Json>(*updated));
    });

    router.add({"POST"}, "/api/v1/admin/clients/:id/kick", [clients](http::HttpRequest& req) {
        auto id = path_id(req);
        if (!id) return http::HttpResponse::text(400, "Invalid URL: path segment is not valid UTF-8");
        if (clients->kick(*id)) return http::json_response(200, Json{{"success", true}});
        return http::json_response(404, Json{{"error", "client_not_found"}, {"success", false}});
    });
}

}  // namespace orvane::host::routes
