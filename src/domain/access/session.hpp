#pragma once
// Who a caller is: a paired device's session, or the host computer itself.
#include <optional>
#include <string>

#include "domain/access/user_role.hpp"

namespace orvane::domain::access {

// One paired device, stored under its bearer token.
struct Session {
    std::string device_id;
    std::string device_name;
    UserRole role = UserRole::Operator;

    bool operator==(const Session&) const = default;
};

// The identified caller. The host computer has no session and acts as an admin.
class Principal {
public:
    static Principal host() { return Principal(std::nullopt); }
    static Principal of(Session session) { return Principal(std::move(session)); }

    bool is_host() const { return !session_; }
    const Session* session() const { return session_ ? &*session_ : nullptr; }
    UserRole role() const { return session_ ? session_->role : UserRole::Admin; }

private:
    explicit Principal(std::optional<Session> s) : session_(std::move(s)) {}
    std::optional<Session> session_;
};

enum class AccessError { AdminRequired, ReadOnlyRole, Unauthorized };

}  // namespace orvane::domain::access
