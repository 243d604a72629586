/*
 * Converts JSON values to compact text and back through the shared parser, so text nested up to
 * kMaxStoredJsonDepth is read and a repeated key keeps its last value.
 */
#include "infrastructure/json/raw_json.hpp"

#include "infrastructure/json/json_text.hpp"

namespace orvane::infra::json {

namespace {
// dump throws only for strings that are not valid UTF-8.
template <typename Json>
domain::RawJson dump_or(const Json& value, const char* fallback) {
    try {
        return value.dump();
    } catch (const std::exception&) {
        return fallback;
    }
}
}  // namespace

domain::RawJson raw_of(const nlohmann::json& value) { return dump_or(value, "null"); }

domain::RawJson raw_of(const nlohmann::ordered_json& value) { return dump_or(value, "null"); }

domain::RawJson raw_object(const nlohmann::json::object_t& map) { return dump_or(nlohmann::json(map), "{}"); }

// Text that does not parse and text that holds a literal null both give null, so a caller cannot
// tell them apart.
nlohmann::json value_of(const domain::RawJson& raw) { return parse(raw).value_or(nullptr); }

nlohmann::json::object_t object_of(const domain::RawJson& raw) {
    auto value = parse(raw);
    if (!value || !value->is_object()) return {};
    return value->get<nlohmann::json::object_t>();
}

}  // namespace orvane::infra::json
