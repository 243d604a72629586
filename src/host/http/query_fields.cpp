/*
 * Turns a query string into a record of named fields, and turns anything malformed into a ready
 * 400 answer. `read` keeps the decoded text of the listed keys in a map, failing at the first
 * repeat. `unsigned_number` parses that text only when asked, so a bad number is refused at that
 * call and not by `read`.
 */
#include "host/http/query_fields.hpp"

#include <algorithm>
#include <limits>

#include "host/http/url.hpp"

namespace orvane::host::http {

namespace {

HttpResponse refusal(const std::string& reason) {
    return HttpResponse::text(400, "Failed to deserialize query string: " + reason);
}

}  // namespace

std::variant<std::uint64_t, std::string> parse_unsigned_decimal(std::string_view text) {
    if (text.empty()) return std::string("cannot parse integer from empty string");
    // One "+" is dropped: "+5" gives 5, while "+" alone and "++5" are refused as invalid digits.
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    if (digits.empty()) return std::string("invalid digit found in string");
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::string("invalid digit found in string");
        auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With value
        // 1844674407370955161, a next digit of 5 passes and gives exactly the 64-bit maximum; 6
        // lowers the bound to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return std::string("number too large to fit in target type");
        value = value * 10 + d;
    }
    return value;
}

std::variant<QueryFields, HttpResponse> QueryFields::read(std::string_view query,
                                                          std::initializer_list<std::string_view> names) {
    auto pairs = parse_query(query);
    if (!pairs) return refusal("invalid UTF-8");
    QueryFields fields;
    for (auto& [key, value] : *pairs) {
        // Skipped before the duplicate test, so an unlisted key may repeat freely.
        if (std::find(names.begin(), names.end(), key) == names.end()) continue;
        if (!fields.values_.emplace(key, std::move(value)).second) return refusal("duplicate field `" + key + "`");
    }
    return fields;
}

std::optional<std::string> QueryFields::text(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::variant<std::optional<std::uint64_t>, HttpResponse> QueryFields::unsigned_number(std::string_view name,
                                                                                  std::uint64_t max) const {
    auto it = values_.find(name);
    // Absent is not an error, but a key present with an empty value goes on to the parser and is
    // refused.
    if (it == values_.end()) return std::optional<std::uint64_t>{};
    auto parsed = parse_unsigned_decimal(it->second);
    if (auto* reason = std::get_if<std::string>(&parsed)) return refusal(*reason);
    if (std::get<std::uint64_t>(parsed) > max) return refusal("number too large to fit in target type");
    return std::optional<std::uint64_t>{std::get<std::uint64_t>(parsed)};
}

}  // namespace orvane::host::http
