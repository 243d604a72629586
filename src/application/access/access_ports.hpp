#pragma once
// What the access service needs from outside, besides the shared clock and event publisher.
#include <map>
#include <string>

#include "domain/access/monitor.hpp"
#include "domain/access/session.hpp"

namespace orvane::app::access {

// Session token -> session; device id -> monitor assignment.
using SessionMap = std::map<std::string, domain::access::Session>;
using MonitorMap = std::map<std::string, domain::access::MonitorAssignment>;

// Fresh secrets, each call a new value from a secure random source.
class SecretGenerator {
public:
    virtual ~SecretGenerator() = default;
    virtual std::string pin() = 0;            // six decimal digits
    virtual std::string pairing_key() = 0;    // "pk_" and 64 lower-case hex digits
    virtual std::string session_token() = 0;  // "token-" and a UUID
    virtual std::string device_id() = 0;      // a UUID
};

// Where sessions and monitor assignments survive a restart. Saves report nothing.
class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;
    virtual SessionMap load_sessions() = 0;
    virtual void save_sessions(const SessionMap& sessions) = 0;
    virtual MonitorMap load_monitors() = 0;
    virtual void save_monitors(const MonitorMap& monitors) = 0;
};

}  // namespace orvane::app::access
