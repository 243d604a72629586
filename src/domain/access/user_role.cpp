/*
 * Converts roles to their wire texts and back; parsing is case-sensitive and gives none for
 * unknown text.
 */
#include "domain/access/user_role.hpp"

namespace orvane::domain::access {

std::string_view wire_text(UserRole role) {
    switch (role) {
        case UserRole::Admin: return "admin";
        case UserRole::Operator: return "operator";
        case UserRole::Display: return "display";
    }
    // Reached only when role holds a value outside the enumerators.
    return "operator";
}

std::optional<UserRole> parse_user_role(std::string_view text) {
    if (text == "admin") return UserRole::Admin;
    if (text == "operator") return UserRole::Operator;
    if (text == "display") return UserRole::Display;
    return std::nullopt;
}

}  // namespace orvane::domain::access
