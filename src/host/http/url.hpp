#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::host::http {

// "%xx" decoded; with plus_as_space "+" becomes a space (form encoding). None when the result
// is not valid UTF-8.
std::optional<std::string> percent_decode(std::string_view text, bool plus_as_space = false);

// A query string as form-urlencoded pairs, in order; none when a part does not decode.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_query(std::string_view query);

bool valid_utf8(std::string_view text);

// One key of a form-urlencoded query: its value (none when absent), or the plain-text reason
// for refusing the query: it does not decode, or it names the key twice.
struct QueryValue {
    std::optional<std::string> value;
    std::optional<std::string> refusal;
};
QueryValue query_value(std::string_view query, std::string_view key);

}  // namespace orvane::host::http
