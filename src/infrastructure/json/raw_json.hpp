#pragma once
// Between RawJson (JSON kept as text in domain records) and JSON values. None of these fail:
// a fixed stand-in ("null", "{}", null, an empty object) takes the place of an error.
#include <nlohmann/json.hpp>

#include "domain/shared/raw_json.hpp"

namespace orvane::infra::json {

// Compact text; objects of a json value come out with sorted keys, an ordered_json keeps its order.
domain::RawJson raw_of(const nlohmann::json& value);
domain::RawJson raw_of(const nlohmann::ordered_json& value);
// Compact object text in the map's sorted key order.
domain::RawJson raw_object(const nlohmann::json::object_t& map);
// The one JSON value the text holds, or null.
nlohmann::json value_of(const domain::RawJson& raw);
// The JSON object the text holds, or an empty map for anything else.
nlohmann::json::object_t object_of(const domain::RawJson& raw);

}  // namespace orvane::infra::json
