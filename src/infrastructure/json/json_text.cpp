/*
 * Parses JSON with two limits added to the library's own checks: nesting depth and, on request,
 * repeated keys. Both are watched from the parser callback while the text is read. One template
 * does the work for the sorted and the ordered JSON type. The public functions differ in that type
 * and in whether the caller learns the reason for a failure.
 */
#include "infrastructure/json/json_text.hpp"

#include <set>
#include <string>
#include <vector>

namespace orvane::infra::json {

namespace {

// Thrown from the parser callback to stop at the first container that is one level too deep.
struct TooDeep {};

template <typename Json>
app::Expected<Json, ParseFailure> parse_as(std::string_view text, DuplicateKeys duplicates, int max_depth) {
    using Kind = ParseFailure::Kind;
    // The library itself would skip a leading byte order mark, so it is refused before parsing.
    if (text.starts_with("\xEF\xBB\xBF")) return app::fail(ParseFailure{Kind::Malformed, "expected value at line 1 column 1"});
    // A stack with one key set per object still open, the innermost last. In {"a":{"a":1}} the two
    // keys land in different sets, so nothing is repeated.
    std::vector<std::set<std::string>> open_objects;
    const bool watch_keys = duplicates == DuplicateKeys::Refuse;
    bool repeated = false;
    // `depth` counts the containers around the event's value.
    auto watch = [&](int depth, typename Json::parse_event_t event, Json& parsed) {
        using Event = typename Json::parse_event_t;
        if (event == Event::object_start || event == Event::array_start) {
            // With a `max_depth` of 2, "[[1]]" passes, its arrays being at depths 0 and 1; a third
            // array inside would start at depth 2 and stop the parse. A limit of 0 leaves only
            // scalars.
            if (depth >= max_depth) throw TooDeep{};
            if (event == Event::object_start && watch_keys) open_objects.emplace_back();
        } else if (event == Event::object_end) {
            if (watch_keys && !open_objects.empty()) open_objects.pop_back();
        } else if (event == Event::key && watch_keys && !open_objects.empty()) {
            // Only noted, so parsing goes on: text that is also malformed further along is
            // reported as malformed, not as a duplicate.
            if (!open_objects.back().insert(parsed.template get<std::string>()).second) repeated = true;
        }
        // True tells the parser to keep the value; false would drop it from the result.
        return true;
    };
    try {
        // The last two arguments make syntax errors throw and refuse comments in the text.
        auto value = Json::parse(text.begin(), text.end(), watch, true, false);
        if (repeated) return app::fail(ParseFailure{Kind::DuplicateKey, "duplicate key in object"});
        return value;
    } catch (const TooDeep&) {
        // `TooDeep` does not derive from `std::exception`, so the handler below would not catch
        // it.
        return app::fail(ParseFailure{Kind::Malformed, "recursion limit exceeded"});
    } catch (const std::exception& e) {
        return app::fail(ParseFailure{Kind::Malformed, e.what()});
    }
}

template <typename Json>
std::optional<Json> value_or_none(app::Expected<Json, ParseFailure> parsed) {
    // The kind and text of the failure are dropped here; callers that need them use
    // `parse_checked`.
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

}  // namespace

app::Expected<nlohmann::json, ParseFailure> parse_checked(std::string_view text, DuplicateKeys duplicates,
                                                          int max_depth) {
    return parse_as<nlohmann::json>(text, duplicates, max_depth);
}

std::optional<nlohmann::json> parse(std::string_view text, DuplicateKeys duplicates, int max_depth) {
    return value_or_none(parse_as<nlohmann::json>(text, duplicates, max_depth));
}

// Objects keep their keys in the order of the text, where `parse` gives them sorted.
std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text, DuplicateKeys duplicates, int max_depth) {
    return value_or_none(parse_as<nlohmann::ordered_json>(text, duplicates, max_depth));
}

}  // namespace orvane::infra::json
