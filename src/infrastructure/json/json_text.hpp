#pragma once
// Parsing of JSON text: request bodies, WebSocket messages, files and stored records.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "application/shared/expected.hpp"

namespace orvane::infra::json {

// Containers nested deeper than this are refused while parsing, before a tree is built: values
// are copied, compared and written out recursively, so an unbounded depth would overflow the
// stack. 128 is what common JSON readers allow; it bounds request bodies and WebSocket messages.
inline constexpr int kMaxJsonDepth = 128;
// The bound for the server's own files and stored records. They wrap values that came in at up
// to kMaxJsonDepth in a few levels of their own, so they get room for those levels: a value the
// server accepted must never make its file unreadable.
inline constexpr int kMaxStoredJsonDepth = 2 * kMaxJsonDepth;

enum class DuplicateKeys {
    LastWins,  // a repeated key in one object keeps its last value
    Refuse,    // a repeated key makes the whole text unreadable
};

struct ParseFailure {
    enum class Kind {
        Malformed,     // not well-formed JSON, nested too deep, or a leading byte-order mark
        DuplicateKey,  // well-formed, but a key repeats in one object (with DuplicateKeys::Refuse)
    };
    Kind kind = Kind::Malformed;
    std::string detail;
};

// Exactly one JSON value, with only white space around it, nested at most `max_depth` deep. A
// leading byte-order mark is refused rather than skipped, as any other stray byte would be.
// For input from outside: the default depth is kMaxJsonDepth.
app::Expected<nlohmann::json, ParseFailure> parse_checked(std::string_view text, DuplicateKeys duplicates,
                                                          int max_depth = kMaxJsonDepth);

// The same, none on any failure. For the server's own files and records: the default depth is
// kMaxStoredJsonDepth.
std::optional<nlohmann::json> parse(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::LastWins,
                                    int max_depth = kMaxStoredJsonDepth);
std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text,
                                                    DuplicateKeys duplicates = DuplicateKeys::LastWins,
                                                    int max_depth = kMaxStoredJsonDepth);

}  // namespace orvane::infra::json
