#include "infrastructure/json/json_text.hpp"

#include <set>
#include <string>
#include <vector>

namespace orvane::infra::json {

namespace {

template <typename Json>
std::optional<Json> parse_as(std::string_view text, DuplicateKeys duplicates) {
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    std::vector<std::set<std::string>> open_objects;
    bool repeated = false;
    auto watch = [&](int, typename Json::parse_event_t event, Json& parsed) {
        using Event = typename Json::parse_event_t;
        if (event == Event::object_start) {
            open_objects.emplace_back();
        } else if (event == Event::object_end) {
            if (!open_objects.empty()) open_objects.pop_back();
        } else if (event == Event::key && !open_objects.empty()) {
            if (!open_objects.back().insert(parsed.template get<std::string>()).second) repeated = true;
        }
        return true;
    };
    try {
        auto value = duplicates == DuplicateKeys::Refuse ? Json::parse(text.begin(), text.end(), watch, true, false)
                                                         : Json::parse(text.begin(), text.end(), nullptr, true, false);
        if (repeated) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view text, DuplicateKeys duplicates) {
    return parse_as<nlohmann::json>(text, duplicates);
}

std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text, DuplicateKeys duplicates) {
    return parse_as<nlohmann::ordered_json>(text, duplicates);
}

}  // namespace orvane::infra::json
