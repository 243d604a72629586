#include "host/dto/slide_json.hpp"

namespace orvane::host::dto {

domain::RawJson raw_of(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

domain::RawJson raw_of(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

Json value_of(std::string_view text) {
    auto parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    return parsed.is_discarded() ? Json(nullptr) : parsed;
}

}  // namespace orvane::host::dto
