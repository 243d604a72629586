/*
 * Turns JSON values into compact text and text back into a value.
 */
#include "host/dto/slide_json.hpp"

#include "infrastructure/json/json_text.hpp"

namespace orvane::host::dto {

// An indent of -1 keeps the text on one line. With `replace`, invalid UTF-8 becomes U+FFFD, where
// the default handler would throw.
domain::RawJson raw_of(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

domain::RawJson raw_of(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Json value_of(std::string_view text) {
    return infra::json::parse(text).value_or(Json(nullptr));
}

}  // namespace orvane::host::dto
