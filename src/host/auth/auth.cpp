/*
 * Turns request headers and the peer address into caller facts, has the access service decide on
 * them, and answers 401 or 403 or lets the request on with the granted role attached. The
 * middleware classifies the path first, and public paths skip the decision. Handlers can read the
 * role back through caller_role. The CORS layer belongs outside the middleware: it answers OPTIONS
 * itself and adds its headers to whatever response comes back, refusals included.
 */
#include "host/auth/auth.hpp"

#include "host/http/json_body.hpp"

namespace orvane::host::auth {

using domain::access::AccessError;
using domain::access::RouteAccess;

namespace {
bool is_visible(std::string_view value) {
    for (char c : value) {
        auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 32 || b > 126)) return false;
    }
    return true;
}

std::string_view trim_ascii(std::string_view s) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_writing(std::string_view method) {
    return method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH";
}
}  // namespace

std::optional<std::string> visible_header(const http::Headers& headers, std::string_view name) {
    auto value = headers.get(name);
    // An empty value passes the check and comes back as an empty string, not as absent, so callers
    // that need text test for that themselves.
    if (!value || !is_visible(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> bearer_token(const http::Headers& headers) {
    auto value = visible_header(headers, "Authorization");
    if (!value) return std::nullopt;
    std::string_view v(*value);
    // The first space must be at index 6: "Bearer abc" gives "abc" from index 7, while "Basic abc"
    // has it at 5 and gives nothing.
    if (v.find(' ') != 6 || !http::iequals(v.substr(0, 6), "bearer")) return std::nullopt;
    auto token = trim_ascii(v.substr(7));
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

std::optional<domain::access::IpAddress> peer_ip(const http::PeerAddr& peer) {
    if (peer.ip.empty()) return std::nullopt;
    return domain::access::parse_ip_address(peer.ip);
}

CallerFactsOwned CallerFactsOwned::from_request(const http::Headers& headers, const http::PeerAddr& peer) {
    return {bearer_token(headers), visible_header(headers, "Origin"), visible_header(headers, "Host"), peer_ip(peer)};
}

domain::access::CallerFacts CallerFactsOwned::facts() const {
    domain::access::CallerFacts f;
    if (token) f.token = *token;
    if (origin) f.origin = *origin;
    if (host) f.host = *host;
    f.peer = peer;
    return f;
}

std::optional<domain::access::UserRole> caller_role(const http::HttpRequest& request) {
    // The pointer form of any_cast gives null for an empty or foreign value instead of throwing,
    // so a request without a stored role yields nothing.
    if (const auto* role = std::any_cast<AuthRole>(&request.caller)) return role->role;
    return std::nullopt;
}

http::HttpResponse unauthorized_response() { return http::json_response(401, http::Json{{"error", "unauthorized"}}); }

http::HttpResponse forbidden_response(std::string_view reason) {
    return http::json_response(403, http::Json{{"error", "forbidden"}, {"reason", reason}});
}

http::Layer auth_middleware(std::shared_ptr<app::access::AccessService> access) {
    return [access = std::move(access)](http::HttpRequest& req, const http::Handler& next) {
        auto route = domain::access::AccessPolicy::classify_path(req.path.empty() ? "/" : req.path);
        if (route == RouteAccess::Public) return next(req);
        // The facts borrow from texts that live just for this call, so the decision must not keep
        // views into them.
        auto decision = with_caller_facts(req.headers, req.peer, [&](const domain::access::CallerFacts& facts) {
            return access->authorize_request(facts, route, is_writing(req.method));
        });
        if (!decision) {
            switch (decision.error()) {
                case AccessError::Unauthorized: return unauthorized_response();
                case AccessError::ReadOnlyRole: return forbidden_response("read_only_role");
                case AccessError::AdminRequired: return forbidden_response("admin_required");
            }
            // Reached just for an error value outside the three cases, which is refused as well.
            return unauthorized_response();
        }
        req.caller = AuthRole{decision->role()};
        return next(req);
    };
}

http::Layer cors_layer() {
    return [](http::HttpRequest& req, const http::Handler& next) {
        auto origin = visible_header(req.headers, "Origin");
        bool echo = origin && !origin->empty() && domain::access::origin_is_allowed(*origin);
        http::HttpResponse res;
        // A browser sends its preflight without the token, so passing it on would end in a refusal
        // on non-public paths.
        if (req.method == "OPTIONS") {
            res.status = 200;
            res.headers.set("access-control-allow-methods", "*");
            res.headers.set("access-control-allow-headers", "*");
        } else {
            res = next(req);
        }
        if (echo) res.headers.set("access-control-allow-origin", *origin);
        // Added even when no origin is echoed, since the answer depends on Origin and a cache
        // could otherwise serve it to another one.
        res.headers.add("vary", "origin, access-control-request-method, access-control-request-headers");
        return res;
    };
}

}  // namespace orvane::host::auth
