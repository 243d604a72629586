/*
 * Reads the supervision flag from the environment, with the decision kept in a function that needs
 * no environment.
 */
#include "host/runtime/supervision.hpp"

#include <cstdlib>

#include "domain/shared/text.hpp"
#include "host/http/http_types.hpp"

namespace orvane::host::runtime {

bool is_supervised_value(std::optional<std::string_view> value) {
    if (!value) return false;
    std::string_view v = domain::trim_unicode(*value);
    // " Yes " gives true; "0", "on" and an empty value give false.
    return v == "1" || http::iequals(v, "yes") || http::iequals(v, "true");
}

bool is_supervised() {
    const char* value = std::getenv("ORVANE_SUPERVISED");
    if (!value) return is_supervised_value(std::nullopt);
    return is_supervised_value(std::string_view(value));
}

}  // namespace orvane::host::runtime
