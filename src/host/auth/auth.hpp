#pragma once
// The two layers every HTTP request passes before its route: the CORS layer (outermost), then
// the authentication middleware, which holds non-public paths to the caller's role.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "application/access/access_service.hpp"
#include "domain/access/locality.hpp"
#include "host/http/router.hpp"

namespace orvane::host::auth {

// A header's first value, counted only when it is visible ASCII (32..126) or tabs.
std::optional<std::string> visible_header(const http::Headers& headers, std::string_view name);

// "Authorization: Bearer <token>", the scheme in any case, exactly one space at position 6;
// the token trimmed; anything else is no token.
std::optional<std::string> bearer_token(const http::Headers& headers);

// The peer as an IP address; absent when the connection carries none.
std::optional<domain::access::IpAddress> peer_ip(const http::PeerAddr& peer);

// The caller facts of a request as owned texts, for work that outlives the request's headers.
struct CallerFactsOwned {
    std::optional<std::string> token;
    std::optional<std::string> origin;
    std::optional<std::string> host;
    std::optional<domain::access::IpAddress> peer;

    static CallerFactsOwned from_request(const http::Headers& headers, const http::PeerAddr& peer);
    // A view that borrows from this object.
    domain::access::CallerFacts facts() const;
};

template <typename Decision>
auto with_caller_facts(const http::Headers& headers, const http::PeerAddr& peer, Decision&& decision) {
    auto owned = CallerFactsOwned::from_request(headers, peer);
    return decision(owned.facts());
}

// What the middleware stores in `HttpRequest::caller` for a request it let pass after an
// authorization (never on public paths).
struct AuthRole {
    domain::access::UserRole role;
};
std::optional<domain::access::UserRole> caller_role(const http::HttpRequest& request);

http::HttpResponse unauthorized_response();
http::HttpResponse forbidden_response(std::string_view reason);

http::Layer auth_middleware(std::shared_ptr<app::access::AccessService> access);
http::Layer cors_layer();

}  // namespace orvane::host::auth
