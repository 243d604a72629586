#pragma once
// A strict reader of query strings as request records: form decoding ("+" is a space), keys
// the record does not name ignored, a named key given twice or a value of the wrong type
// refused before the handler runs, with the plain-text 400 answer
// "Failed to deserialize query string: ..." and the reason.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/http/http_types.hpp"

namespace orvane::host::http {

// Decimal digits with one optional leading "+" as an unsigned 64-bit number, or the reason.
std::variant<std::uint64_t, std::string> parse_unsigned_decimal(std::string_view text);

class QueryFields {
public:
    // The values of the named keys, or the refusal to send.
    static std::variant<QueryFields, HttpResponse> read(std::string_view query,
                                                        std::initializer_list<std::string_view> names);

    std::optional<std::string> text(std::string_view name) const;
    // Absent, a number up to `max` (the field's width), or the refusal to send.
    std::variant<std::optional<std::uint64_t>, HttpResponse> unsigned_number(
        std::string_view name, std::uint64_t max = UINT64_MAX) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace orvane::host::http
