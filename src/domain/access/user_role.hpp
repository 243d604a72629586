#pragma once
#include <optional>
#include <string_view>

namespace orvane::domain::access {

enum class UserRole { Admin, Operator, Display };

// "admin", "operator", "display": the texts used on the wire and in "devices.json".
std::string_view wire_text(UserRole role);
std::optional<UserRole> parse_user_role(std::string_view text);

}  // namespace orvane::domain::access
