#pragma once
// Identifies and authorizes callers, pairs devices by PIN or pairing key (behind the attempt
// limiter), keeps the sessions and the monitor assignments of display devices, and holds the
// approval rule of pairing. Thread-safe; no lock is held across a save or a publish.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "application/access/access_ports.hpp"
#include "application/shared/clock.hpp"
#include "application/shared/domain_event.hpp"
#include "application/shared/expected.hpp"
#include "domain/access/attempt_limiter.hpp"
#include "domain/access/locality.hpp"
#include "domain/access/pairing_secret.hpp"

namespace orvane::app::access {

struct PairingRequest {
    std::string limiter_key;  // the peer's address as text, or "unknown"
    std::optional<std::string> device_id;
    std::optional<std::string> device_name;
    std::optional<std::string> client_type;
    std::optional<std::string> pin;
    std::optional<std::string> pairing_key;
};

struct PairingApproved {
    std::string token;
    domain::access::Session session;
};
// The PIN was right but an operator must pair with the key instead; nothing was issued.
struct PairingPending {};
using PairingOutcome = std::variant<PairingApproved, PairingPending>;

struct PairingError {
    enum class Kind { Blocked, Locked, RateLimited, InvalidCredentials };
    Kind kind = Kind::InvalidCredentials;
    std::uint64_t retry_after_seconds = 0;  // for all but InvalidCredentials
};

struct PairingSession {
    std::string pin;
    std::string pairing_key;
    std::uint64_t expires_at_ms = 0;
};

class AccessService {
public:
    // Reported expiry of the pairing secrets; nothing enforces it.
    static constexpr std::uint64_t kPairingSessionTtlMs = 600'000;

    // Stored sessions win; the initial ones apply only when none are stored. Nothing is saved.
    AccessService(std::shared_ptr<Clock> clock, std::shared_ptr<SecretGenerator> secrets,
                  std::shared_ptr<DeviceRepository> devices, std::shared_ptr<EventPublisher> events,
                  SessionMap initial_sessions, bool require_approval);

    // A token alone decides (an unknown one identifies nobody, even from the host); without a
    // token the host computer itself is identified.
    std::optional<domain::access::Principal> identify(const domain::access::CallerFacts& facts) const;
    Expected<domain::access::Principal, domain::access::AccessError> authorize_request(
        const domain::access::CallerFacts& facts, domain::access::RouteAccess route, bool writing) const;
    // The current PIN and key, for the host and admin sessions only.
    Expected<PairingSession, domain::access::AccessError> pairing_session(
        const domain::access::CallerFacts& facts) const;
    Expected<PairingOutcome, PairingError> verify_pairing(PairingRequest request);

    domain::access::MonitorAssignment assign_monitor(const std::string& device_id,
                                                     const std::optional<std::string>& name,
                                                     std::optional<domain::access::MonitorType> type);
    std::optional<domain::access::MonitorAssignment> monitor_assignment(const std::string& device_id) const;

    bool require_approval() const;
    // Test reset: the given PIN (or a new one), the given approval rule (or off), exactly the
    // given sessions, no monitors, an empty limiter; the pairing key is kept.
    void reset(std::optional<std::string> pin, std::optional<bool> require_approval, SessionMap sessions);

private:
    struct State {
        domain::access::PairingPin pin;
        domain::access::PairingKey pairing_key;
        SessionMap sessions;
        MonitorMap monitors;
        domain::access::AttemptLimiter limiter;
        bool require_approval = false;
    };

    void persist_sessions();
    void persist_monitors();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<SecretGenerator> secrets_;
    std::shared_ptr<DeviceRepository> devices_;
    std::shared_ptr<EventPublisher> events_;
    mutable std::mutex state_mu_;
    State state_;
    // Taken before the state lock, never after: the copy saved is always the newest.
    std::mutex persist_mu_;
};

}  // namespace orvane::app::access
