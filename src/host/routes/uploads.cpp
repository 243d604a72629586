/*
 * Builds the JSON error replies as a status plus an object body, both handed to
 * http::json_response.
 */
#include "host/routes/uploads.hpp"

namespace orvane::host::routes {

http::HttpResponse bad_request(const std::string& code, const std::string& message) {
    return http::json_response(400, http::Json{{"error", code}, {"message", message}});
}

http::HttpResponse server_error(const std::string& message) {
    return http::json_response(500, http::Json{{"error", "internal_error"}, {"message", message}});
}

http::HttpResponse conflict_response(const std::string& code, http::Json extra) {
    http::Json body = http::Json::object();
    body["error"] = code;
    // A null or array `extra` adds nothing, so the reply then carries the code alone.
    if (extra.is_object())
        for (auto& [key, value] : extra.items()) body[key] = std::move(value);
    return http::json_response(409, body);
}

}  // namespace orvane::host::routes
