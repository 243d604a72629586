/*
 * Reads, adds to and clears the slide history kept by the broadcast service. Reading parses its
 * limit by hand with history_limit and form_decode, and a bad limit is answered 400 in plain text.
 * Adding and clearing swallow the service's standard exceptions and still report success, so those
 * answers do not prove that the history changed.
 */
#include "host/routes/history_routes.hpp"

#include <exception>

#include "host/dto/live_state.hpp"
#include "host/dto/slide_json.hpp"
#include "host/http/query_fields.hpp"

namespace orvane::host::routes {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;

namespace {

constexpr std::uint64_t kDefaultHistoryLimit = 50;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Callers test for >= 0, so -1 marks a character that is no hex digit.
    return -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a broken escape stays as written.
std::string form_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
                   hex_value(s[i + 2]) >= 0) {
            // For "%4A" this is 4 * 16 + 10 = 74, the letter J. A cut-off "%4" at the end of the
            // text fails the length test and is copied as written.
            out += char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

HttpResponse get_history(const HistoryDeps& deps, HttpRequest& request) {
    auto limit = history_limit(request.query);
    if (auto* reason = std::get_if<std::string>(&limit))
        return HttpResponse::text(400, "Failed to deserialize query string: " + *reason);
    auto n = static_cast<std::size_t>(std::get<std::uint64_t>(limit));
    return http::json_response(200, dto::history_items_json(deps.live->history(n)));
}

HttpResponse add_history(const HistoryDeps& deps, HttpRequest& request) {
    auto body = http::read_json_body(request);
    if (auto* refused = std::get_if<HttpResponse>(&body)) return std::move(*refused);
    const Json& value = std::get<Json>(body);
    // The slide may come wrapped as {"slide": ...} or be the whole body. An explicit null under
    // the key still counts as wrapped, so null itself is recorded.
    const Json& slide = value.is_object() && value.contains("slide") ? value.at("slide") : value;
    std::size_t count = 0;
    try {
        count = deps.live->record_history(dto::raw_of(slide));
    } catch (const std::exception&) {
        count = 0;  // this route never answers an error for a failed recording
    }
    return http::json_response(201, Json{{"count", count}, {"success", true}});
}

HttpResponse clear_history(const HistoryDeps& deps) {
    try {
        deps.live->clear_history();
    } catch (const std::exception&) {
        // this route answers success whatever happened
    }
    return http::json_response(200, Json{{"success", true}});
}

}  // namespace

std::variant<std::uint64_t, std::string> history_limit(std::string_view query) {
    std::optional<std::uint64_t> limit;
    std::size_t pos = 0;
    // Each round sets pos one past the separator, or to size + 1 after the last pair, which ends
    // the loop. An empty query makes one round with an empty pair and falls to the default.
    while (pos <= query.size()) {
        auto end = query.find('&', pos);
        if (end == std::string_view::npos) end = query.size();
        auto pair = query.substr(pos, end - pos);
        pos = end + 1;
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        // Names are decoded before they are compared, so "l%69mit=5" sets the limit too. Without
        // "=" the whole pair is the name, and the number parser is given an empty string.
        auto name = form_decode(pair.substr(0, eq));
        if (name != "limit") continue;
        // A second limit is refused even when it repeats the same number.
        if (limit) return std::string("duplicate field `limit`");
        auto parsed = http::parse_unsigned_decimal(eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1)));
        if (auto* reason = std::get_if<std::string>(&parsed)) return *reason;
        limit = std::get<std::uint64_t>(parsed);
    }
    // Only an absent limit becomes the default; a parsed 0 stays 0.
    return limit.value_or(kDefaultHistoryLimit);
}

http::Router history_router(HistoryDeps deps) {
    http::Router router;
    router.add({"GET"}, "/api/v1/history", [deps](HttpRequest& request) { return get_history(deps, request); });
    router.add({"POST"}, "/api/v1/history", [deps](HttpRequest& request) { return add_history(deps, request); });
    router.add({"DELETE"}, "/api/v1/history", [deps](HttpRequest&) { return clear_history(deps); });
    return router;
}

}  // namespace orvane::host::routes
