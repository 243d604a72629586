/*
 * Answers the info request and the two pairing requests, with the access service deciding every
 * pairing matter. The handlers share one read-only set of dependencies and translate service
 * results into status codes: 200 for an approved device, 202 for one that waits for the host, and
 * 401 or 429 for a refusal. Exceptions thrown by the pairing calls become a 500 through
 * blocking_error.
 */
#include "host/routes/system_routes.hpp"

#include "host/auth/auth.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::routes {

using app::access::PairingApproved;
using app::access::PairingError;
using app::access::PairingPending;
using http::Json;

namespace {
constexpr const char* kPendingMessage = "Подтвердите подключение на экране сервера";

// The limiter counts per address; callers without one share a key.
std::string limiter_key(const http::PeerAddr& peer) { return peer.ip.empty() ? std::string("unknown") : peer.ip; }

http::HttpResponse get_info(const SystemRouteDeps& deps, const http::HttpRequest& req) {
    // The client registry may be missing, in which case the count is reported as 0.
    auto active = deps.clients ? deps.clients->count() : 0;
    Json body = {
        {"activeClients", active},
        {"lanAddress", lan_address(req.headers, deps.listening_port(), deps.local_ip)},
        {"name", deps.display_name},
        {"serverId", deps.server_id},
        {"status", "online"},
        {"version", deps.version},
    };
    return http::json_response(200, body);
}

http::HttpResponse verify_pairing(const SystemRouteDeps& deps, http::HttpRequest& req) {
    auto body = http::read_json_body(req);
    if (auto* refusal = std::get_if<http::HttpResponse>(&body)) return std::move(*refusal);
    const auto& json = std::get<Json>(body);
    // Only an object is accepted here; unlike the slides bodies, there is no array form.
    if (!json.is_object()) return http::unprocessable("invalid type, expected a JSON object");
    http::FieldReader fields(json);
    app::access::PairingRequest request;
    // Taken from the connection and not from the body, so the caller cannot choose the key its
    // attempts are counted under.
    request.limiter_key = limiter_key(req.peer);
    request.device_id = fields.text("deviceId");
    request.device_name = fields.text("deviceName");
    request.client_type = fields.text("clientType");
    request.pin = fields.text("pinCode");
    request.pairing_key = fields.text("pairingKey");
    // The reader is asked once, after all the fields, whether one of them failed. This must stay
    // ahead of the service call, so that a malformed body does not reach verify_pairing.
    if (fields.failed()) return fields.failure();

    try {
        auto result = deps.access->verify_pairing(std::move(request));
        if (!result) return pairing_error_response(result.error());
        // Waiting for approval is a success of the call but carries no token. Since "success" is
        // true in both answers, a client has to tell them apart by the 202 status or by "status".
        if (std::holds_alternative<PairingPending>(*result))
            return http::json_response(
                202, Json{{"message", kPendingMessage}, {"status", "pending_approval"}, {"success", true}});
        const auto& approved = std::get<PairingApproved>(*result);
        return http::json_response(200, Json{{"approved", true},
                                             {"authToken", approved.token},
                                             {"role", domain::access::wire_text(approved.session.role)},
                                             {"success", true}});
    } catch (const std::exception& e) {
        return blocking_error(e.what());
    }
}

http::HttpResponse get_pairing_session(const SystemRouteDeps& deps, const http::HttpRequest& req) {
    // Kept in a named local so that the facts drawn from it stay valid during the call.
    auto owned = auth::CallerFactsOwned::from_request(req.headers, req.peer);
    try {
        auto result = deps.access->pairing_session(owned.facts());
        // Whatever the service's reason for refusing, the caller is told only admin_required.
        if (!result) return auth::forbidden_response("admin_required");
        return http::json_response(200, Json{{"expiresAt", result->expires_at_ms},
                                             {"pairingKey", result->pairing_key},
                                             {"pinCode", result->pin}});
    } catch (const std::exception& e) {
        return blocking_error(e.what());
    }
}
}  // namespace

std::string lan_address(const http::Headers& headers, std::uint16_t port,
                        const std::function<std::optional<std::string>()>& local_ip) {
    if (auto host = auth::visible_header(headers, "Host")) {
        // Only the part before the colon is compared. Without a colon, find gives npos and substr
        // keeps the whole text; a header such as ":8080" leaves an empty name and falls through.
        auto name = std::string_view(*host).substr(0, host->find(':'));
        if (!name.empty() && name != "127.0.0.1" && name != "localhost") return *host;
    }
    // Reached only when the header is of no use, which spares the lookup otherwise. An empty
    // function counts as no address.
    auto ip = local_ip ? local_ip() : std::nullopt;
    return ip.value_or("127.0.0.1") + ":" + std::to_string(port);
}

http::HttpResponse blocking_error(std::string_view message) {
    return http::json_response(500, Json{{"error", "blocking_task_failed"}, {"message", message}});
}

// Blocked and Locked share the code too_many_attempts and differ only in the message, while
// RateLimited has its own code. All three are 429 and carry retryAfter in seconds; wrong
// credentials give a 401 without it.
http::HttpResponse pairing_error_response(const PairingError& error) {
    switch (error.kind) {
        case PairingError::Kind::Blocked:
            return http::json_response(429, Json{{"error", "too_many_attempts"},
                                                 {"message", "Слишком много неверных попыток. Повторите позже."},
                                                 {"retryAfter", error.retry_after_seconds}});
        case PairingError::Kind::Locked:
            // The text states 15 minutes as a fixed string, whereas retryAfter comes from the
            // error, so a change of the lock time must be made here too.
            return http::json_response(429, Json{{"error", "too_many_attempts"},
                                                 {"message", "Слишком много неверных попыток. Заблокировано на 15 минут."},
                                                 {"retryAfter", error.retry_after_seconds}});
        case PairingError::Kind::RateLimited:
            return http::json_response(429, Json{{"error", "rate_limited"},
                                                 {"message", "Слишком много попыток в минуту. Подождите."},
                                                 {"retryAfter", error.retry_after_seconds}});
        case PairingError::Kind::InvalidCredentials: break;
    }
    return http::json_response(
        401, Json{{"error", "invalid_credentials"}, {"message", "Неверный PIN-код или ключ сопряжения"}});
}

http::Router system_routes(SystemRouteDeps deps) {
    // One const copy is shared by all the handlers, so each lambda holds just a pointer and the
    // dependencies live until the last handler is gone.
    auto shared = std::make_shared<const SystemRouteDeps>(std::move(deps));
    http::Router router;
    // Registered under two paths, which therefore give identical answers.
    auto info = [shared](http::HttpRequest& req) { return get_info(*shared, req); };
    router.add_inline({"GET"}, "/api/v1/info", info);
    router.add_inline({"GET"}, "/api/info", info);
    router.add({"POST"}, "/api/v1/pairing/verify", [shared](http::HttpRequest& req) { return verify_pairing(*shared, req); });
    router.add({"GET"}, "/api/v1/pairing/session",
               [shared](http::HttpRequest& req) { return get_pairing_session(*shared, req); });
    return router;
}

}  // namespace orvane::host::routes
