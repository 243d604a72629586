/*
 * Decides who a caller is and what they may do, and turns a correct PIN or pairing key into a
 * stored session. Sessions, monitor assignments, secrets and the attempt limiter share one state
 * under state_mu_. Methods that change sessions or monitors do so under that lock, release it, and
 * then call a persist method, which locks again to copy the map and saves the copy. The mutex is
 * not recursive, so neither identify nor a persist method may be called while it is held.
 */
#include "application/access/access_service.hpp"

namespace orvane::app::access {

using domain::access::AccessError;
using domain::access::CallerFacts;
using domain::access::FailureVerdict;
using domain::access::MonitorAssignment;
using domain::access::MonitorType;
using domain::access::Principal;
using domain::access::RouteAccess;
using domain::access::Session;
using domain::access::UserRole;

namespace {
// A PIN-only pairing under this name always waits for approval, whatever the approval rule.
constexpr const char* kPendingDeviceName = "New Operator";
// Given to a device that pairs without sending a name.
constexpr const char* kUnknownDeviceName = "Unknown Device";
}  // namespace

AccessService::AccessService(std::shared_ptr<Clock> clock, std::shared_ptr<SecretGenerator> secrets,
                             std::shared_ptr<DeviceRepository> devices, std::shared_ptr<EventPublisher> events,
                             SessionMap initial_sessions, bool require_approval)
    : clock_(std::move(clock)), secrets_(std::move(secrets)), devices_(std::move(devices)), events_(std::move(events)) {
    // The parameters have been moved from by now, so the body must use the members.
    auto stored = devices_->load_sessions();
    state_.sessions = stored.empty() ? std::move(initial_sessions) : std::move(stored);
    // The PIN and the key are drawn anew at each construction and are not stored, so a restart
    // replaces both while stored sessions carry on.
    state_.pin = domain::access::PairingPin(secrets_->pin());
    state_.pairing_key = domain::access::PairingKey(secrets_->pairing_key());
    state_.monitors = devices_->load_monitors();
    state_.require_approval = require_approval;
}

std::optional<Principal> AccessService::identify(const CallerFacts& facts) const {
    if (facts.token) {
        std::lock_guard lock(state_mu_);
        auto it = state_.sessions.find(std::string(*facts.token));
        if (it == state_.sessions.end()) return std::nullopt;
        // Built while the lock is held, because the iterator points into a map that a reset may
        // replace.
        return Principal::of(it->second);
    }
    if (domain::access::is_host_local(facts.peer, facts.origin, facts.host)) return Principal::host();
    return std::nullopt;
}

// The checks run from broad to narrow. An unidentified caller is refused on every route, and the
// host passes every one. The role check comes before the read-only check, so a Display session
// writing to an Admin route gets AdminRequired, not ReadOnlyRole.
Expected<Principal, AccessError> AccessService::authorize_request(const CallerFacts& facts, RouteAccess route,
                                                                  bool writing) const {
    auto principal = identify(facts);
    if (!principal) return fail(AccessError::Unauthorized);
    if (principal->is_host()) return std::move(*principal);
    if (route == RouteAccess::Admin && principal->role() != UserRole::Admin) return fail(AccessError::AdminRequired);
    if (principal->role() == UserRole::Display && writing && route != RouteAccess::Public)
        return fail(AccessError::ReadOnlyRole);
    return std::move(*principal);
}

Expected<PairingSession, AccessError> AccessService::pairing_session(const CallerFacts& facts) const {
    auto principal = identify(facts);
    // Here an unidentified caller also gets AdminRequired, unlike in authorize_request.
    if (!principal || principal->role() != UserRole::Admin) return fail(AccessError::AdminRequired);
    std::lock_guard lock(state_mu_);
    // The expiry counts from this call: asked at 1,000,000 ms it reads 1,600,000, and asking again
    // later gives a later time for the same PIN.
    return PairingSession{state_.pin.value(), state_.pairing_key.value(), clock_->now_ms() + kPairingSessionTtlMs};
}

// Check, comparison, limiter update and session insert happen under one lock, so parallel attempts
// are counted one after another. The request is taken by value so that its strings can be moved
// into the session.
Expected<PairingOutcome, PairingError> AccessService::verify_pairing(PairingRequest request) {
    auto now = clock_->now_ms();
    PairingApproved approved;
    {
        std::lock_guard lock(state_mu_);
        // Comes before the secrets are compared, so while the wait lasts even a correct PIN is
        // refused.
        if (auto wait = state_.limiter.check(request.limiter_key, now))
            return fail(PairingError{PairingError::Kind::Blocked, *wait});

        bool pin_ok = request.pin && state_.pin.matches(*request.pin);
        bool key_ok = request.pairing_key && state_.pairing_key.matches(*request.pairing_key);
        // One match is enough: a right key passes even beside a wrong PIN. A missing value counts
        // as no match.
        if (!pin_ok && !key_ok) {
            auto verdict = state_.limiter.record_failure(request.limiter_key, now);
            switch (verdict.kind) {
                case FailureVerdict::Kind::NoLimit: return fail(PairingError{PairingError::Kind::InvalidCredentials, 0});
                case FailureVerdict::Kind::RateLimited:
                    return fail(PairingError{PairingError::Kind::RateLimited, verdict.seconds});
                case FailureVerdict::Kind::Locked: return fail(PairingError{PairingError::Kind::Locked, verdict.seconds});
            }
        }
        // Runs before the approval test, so a right PIN that ends as pending still counts as a
        // success.
        state_.limiter.record_success(request.limiter_key);

        // The key skips approval altogether. An absent device name does not equal the reserved
        // one, so a nameless device waits only when the approval rule is on.
        if (!key_ok && (state_.require_approval || request.device_name == kPendingDeviceName))
            return PairingOutcome{PairingPending{}};

        approved.token = secrets_->session_token();
        // Only the exact text "display" gives the Display role; a missing or different type
        // becomes Operator. Admin is not issued here.
        approved.session.role = request.client_type == "display" ? UserRole::Display : UserRole::Operator;
        approved.session.device_id = request.device_id ? std::move(*request.device_id) : secrets_->device_id();
        approved.session.device_name = request.device_name ? std::move(*request.device_name) : kUnknownDeviceName;
        // Keyed by token, so a device that pairs again gains another session and its earlier one
        // stays valid.
        state_.sessions.insert_or_assign(approved.token, approved.session);
    }
    persist_sessions();
    return PairingOutcome{std::move(approved)};
}

MonitorAssignment AccessService::assign_monitor(const std::string& device_id, const std::optional<std::string>& name,
                                                std::optional<MonitorType> type) {
    MonitorAssignment merged;
    {
        std::lock_guard lock(state_mu_);
        // Creates an empty assignment on first use, so an unknown device needs no separate path.
        auto& entry = state_.monitors[device_id];
        entry.merge(name, type);
        merged = entry;
    }
    persist_monitors();
    // Uses the copy made under the lock, since the entry may already have changed again.
    events_->publish(MonitorUpdated{device_id, merged.name, merged.monitor_type});
    return merged;
}

std::optional<MonitorAssignment> AccessService::monitor_assignment(const std::string& device_id) const {
    std::lock_guard lock(state_mu_);
    auto it = state_.monitors.find(device_id);
    if (it == state_.monitors.end()) return std::nullopt;
    return it->second;
}

bool AccessService::require_approval() const {
    std::lock_guard lock(state_mu_);
    return state_.require_approval;
}

void AccessService::reset(std::optional<std::string> pin, std::optional<bool> require_approval, SessionMap sessions) {
    {
        std::lock_guard lock(state_mu_);
        state_.limiter.clear();
        state_.pin = domain::access::PairingPin(pin ? std::move(*pin) : secrets_->pin());
        state_.require_approval = require_approval.value_or(false);
        state_.sessions = std::move(sessions);
        state_.monitors.clear();
    }
    persist_sessions();
    persist_monitors();
}

// The copy must be taken after persist_mu_ is held. Otherwise, with two devices pairing at once,
// the first thread could copy the map without the second session, stall, and then overwrite the
// newer save with its older copy.
void AccessService::persist_sessions() {
    std::lock_guard persist(persist_mu_);
    SessionMap copy;
    {
        std::lock_guard lock(state_mu_);
        copy = state_.sessions;
    }
    devices_->save_sessions(copy);
}

// Shares persist_mu_ with persist_sessions, so saves of either kind run one at a time.
void AccessService::persist_monitors() {
    std::lock_guard persist(persist_mu_);
    MonitorMap copy;
    {
        std::lock_guard lock(state_mu_);
        copy = state_.monitors;
    }
    devices_->save_monitors(copy);
}

}  // namespace orvane::app::access
