#pragma once
// Parsing of JSON text that comes from files and stored records.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace orvane::infra::json {

enum class DuplicateKeys {
    LastWins,  // a repeated key in one object keeps its last value
    Refuse,    // a repeated key makes the whole text unreadable
};

// Exactly one JSON value, with only white space around it. A leading byte-order mark is refused
// rather than skipped, as any other stray byte would be.
std::optional<nlohmann::json> parse(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::LastWins);
std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text,
                                                    DuplicateKeys duplicates = DuplicateKeys::LastWins);

}  // namespace orvane::infra::json
