#pragma once
// The one strict reader of JSON request bodies. It refuses, with plain-text answers, a request
// that does not declare JSON (415), a body that is not well-formed JSON (400) and one that is
// well-formed but does not fit (422: a key given twice, a wrong type, a missing key).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "host/http/http_types.hpp"

namespace orvane::host::http {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses text as one JSON value; nullopt with a reason when it is not well-formed (a leading
// byte-order mark and nesting beyond infra::json::kMaxJsonDepth included). A key given twice in
// one object is reported through `duplicate_key`.
struct JsonParse {
    std::optional<Json> value;
    std::string error;
    bool duplicate_key = false;
};
JsonParse parse_strict(std::string_view text);

// The body as JSON, or the refusal to send.
std::variant<Json, HttpResponse> read_json_body(const HttpRequest& request);

// A body read as a free JSON value: the same refusals, except that a key given twice in one
// object keeps its last value; `repeated_keys` tells that this happened, for records that must
// still refuse some repeats.
struct JsonValueBody {
    Json value;
    bool repeated_keys = false;
};
std::variant<JsonValueBody, HttpResponse> read_json_value_body(const HttpRequest& request);

HttpResponse unsupported_media_type();
HttpResponse malformed_json(const std::string& detail);
HttpResponse unprocessable(const std::string& detail);
HttpResponse payload_too_large();

// Field access for request records: a missing or null key is absent; a value of another type
// is a 422 with the key's name.
class FieldReader {
public:
    explicit FieldReader(const Json& object) : object_(object) {}

    bool is_object() const { return object_.is_object(); }
    std::optional<std::string> text(const char* key);
    std::optional<bool> boolean(const char* key);
    std::optional<std::int64_t> integer(const char* key);
    std::optional<double> number(const char* key);
    const Json* value(const char* key) const;

    // First failure seen, as the 422 answer.
    bool failed() const { return error_.has_value(); }
    void require(const char* key);
    HttpResponse failure() const { return unprocessable(*error_); }

private:
    const Json* present(const char* key) const;
    void type_error(const char* key, const char* expected);
    const Json& object_;
    std::optional<std::string> error_;
};

// Compact JSON answers. Json keeps keys sorted; OrderedJson keeps the declared order.
HttpResponse json_response(unsigned status, const Json& body);
HttpResponse json_response(unsigned status, const OrderedJson& body);

}  // namespace orvane::host::http
