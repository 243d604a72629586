#pragma once
// JSON text helpers for slides and the live state: values in, compact text out, and back.
#include <string>
#include <string_view>

#include "domain/shared/raw_json.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::dto {

using http::Json;
using http::OrderedJson;

// Compact JSON text; objects of a Json value come out with their keys in ascending order, those
// of an OrderedJson value in their declared order.
domain::RawJson raw_of(const Json& value);
domain::RawJson raw_of(const OrderedJson& value);
// The one JSON value the text holds (whitespace around it allowed); null when it does not parse.
Json value_of(std::string_view text);

}  // namespace orvane::host::dto
