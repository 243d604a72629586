/*
 * Reads JSON request bodies into values or ready refusals, gives typed access to an object's
 * fields, and writes JSON answers. Both body readers check the buffering error, then the declared
 * type, then the text, so the earliest problem picks the status. FieldReader keeps the first
 * failure and lets later reads go on, so a handler can read all its fields and then ask failed()
 * once; failure() may be called only when that is true.
 */
#include "host/http/json_body.hpp"

#include "infrastructure/json/json_text.hpp"

namespace orvane::host::http {

// Either the value is set, or the error text is. The value is empty for a repeated key as well as
// for broken text, so callers must look at the duplicate flag before calling the body malformed.
JsonParse parse_strict(std::string_view text) {
    JsonParse out;
    auto parsed = infra::json::parse_checked(text, infra::json::DuplicateKeys::Refuse);
    if (parsed) {
        out.value = std::move(*parsed);
        return out;
    }
    out.error = parsed.error().detail;
    out.duplicate_key = parsed.error().kind == infra::json::ParseFailure::Kind::DuplicateKey;
    return out;
}

HttpResponse unsupported_media_type() {
    return HttpResponse::text(415, "Expected request with `Content-Type: application/json`");
}

HttpResponse malformed_json(const std::string& detail) {
    return HttpResponse::text(400, "Failed to parse the request body as JSON: " + detail);
}

HttpResponse unprocessable(const std::string& detail) {
    return HttpResponse::text(422, "Failed to deserialize the JSON body into the target type: " + detail);
}

HttpResponse payload_too_large() {
    return HttpResponse::text(413, "Failed to buffer the request body: length limit exceeded");
}

namespace {
bool declares_json(const HttpRequest& request) {
    auto ct = request.headers.get("Content-Type");
    if (!ct) return false;
    // Parameters are cut off first: "application/json; charset=utf-8" is compared as
    // "application/json". Without a semicolon the whole text is taken.
    std::string mime = ct->substr(0, ct->find(';'));
    while (!mime.empty() && (mime.back() == ' ' || mime.back() == '\t')) mime.pop_back();
    std::string lower;
    for (char c : mime) lower += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    if (lower == "application/json") return true;
    // application/<anything>+json counts as JSON too.
    return lower.rfind("application/", 0) == 0 && lower.size() > 5 && lower.ends_with("+json");
}
}  // namespace

std::variant<Json, HttpResponse> read_json_body(const HttpRequest& request) {
    // Buffering errors are answered before anything is parsed; a body that was cut short would
    // otherwise look like broken JSON and get 400 instead of 413.
    if (request.body_error == BodyError::TooLarge) return payload_too_large();
    if (request.body_error == BodyError::ReadFailed) return HttpResponse::text(400, "Failed to buffer the request body");
    if (!declares_json(request)) return unsupported_media_type();
    auto parsed = parse_strict(request.body_text());
    // Must be tested before the missing value, or a repeated key would be answered with 400 rather
    // than 422.
    if (parsed.duplicate_key) return unprocessable("duplicate key in object");
    if (!parsed.value) return malformed_json(parsed.error);
    return std::move(*parsed.value);
}

std::variant<JsonValueBody, HttpResponse> read_json_value_body(const HttpRequest& request) {
    if (request.body_error == BodyError::TooLarge) return payload_too_large();
    if (request.body_error == BodyError::ReadFailed) return HttpResponse::text(400, "Failed to buffer the request body");
    if (!declares_json(request)) return unsupported_media_type();
    // Kept in a variable because a repeated key makes a second parse of the same text necessary,
    // and the body may come from disk.
    const std::string text = request.body_text();
    auto parsed = parse_strict(text);
    if (parsed.value) return JsonValueBody{std::move(*parsed.value), false};
    if (!parsed.duplicate_key) return malformed_json(parsed.error);
    // The strict reader took the whole text and found only a repeat: read it again, last wins.
    auto again = infra::json::parse_checked(text, infra::json::DuplicateKeys::LastWins);
    if (!again) return malformed_json(again.error().detail);
    // The text {"a":1,"a":2} arrives here as {"a":2} with the flag set.
    return JsonValueBody{std::move(*again), true};
}

// Every getter goes through here, so null and absent look the same to all of them, and a value
// that is not an object has no fields and raises no error by itself. The pointer leads into the
// referenced JSON, which must outlive both the reader and the pointer.
const Json* FieldReader::present(const char* key) const {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

const Json* FieldReader::value(const char* key) const { return present(key); }

void FieldReader::type_error(const char* key, const char* expected) {
    // The first error stays. The getters return nullopt for a wrong type as for an absent key, so
    // only failed() tells the two apart.
    if (!error_) error_ = std::string(key) + ": invalid type, expected " + expected;
}

void FieldReader::require(const char* key) {
    if (!object_.is_object()) {
        if (!error_) error_ = "invalid type, expected a JSON object";
        return;
    }
    // Checks presence only; the type is judged by the getter called for the same key, in either
    // order.
    if (!present(key) && !error_) error_ = std::string("missing field `") + key + "`";
}

std::optional<std::string> FieldReader::text(const char* key) {
    auto* v = present(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) {
        type_error(key, "a string");
        return std::nullopt;
    }
    return v->get<std::string>();
}

std::optional<bool> FieldReader::boolean(const char* key) {
    auto* v = present(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) {
        type_error(key, "a boolean");
        return std::nullopt;
    }
    return v->get<bool>();
}

std::optional<std::int64_t> FieldReader::integer(const char* key) {
    auto* v = present(key);
    if (!v) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_unsigned() && v->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return static_cast<std::int64_t>(v->get<std::uint64_t>());
    // Floats end here even when they are whole: 3.0 is refused as an integer.
    type_error(key, "an integer");
    return std::nullopt;
}

std::optional<double> FieldReader::number(const char* key) {
    auto* v = present(key);
    if (!v) return std::nullopt;
    // Integers count as numbers too, so 3 is read as 3.0.
    if (!v->is_number()) {
        type_error(key, "a number");
        return std::nullopt;
    }
    return v->get<double>();
}

HttpResponse json_response(unsigned status, const Json& body) {
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // while the answer is being built. An indent of -1 gives one compact line.
    return HttpResponse::text(status, body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

HttpResponse json_response(unsigned status, const OrderedJson& body) {
    return HttpResponse::text(status, body.dump(-1, ' ', false, OrderedJson::error_handler_t::replace),
                              "application/json");
}

}  // namespace orvane::host::http
