/*
 * Tracks two counts per key: failures in a row, which lead to a lock, and failures within a time
 * window, which lead to a short pause. Callers run check() before an attempt, since only it clears
 * an expired lock, and then record the result.
 */
#include "domain/access/attempt_limiter.hpp"

namespace orvane::domain::access {

namespace {
// A clock that went back counts as no time passed.
std::uint64_t elapsed(std::uint64_t later, std::uint64_t earlier) { return later > earlier ? later - earlier : 0; }
}  // namespace

std::optional<std::uint64_t> AttemptLimiter::check(const std::string& key, std::uint64_t now_ms) {
    // The idle time is longer than the lock time, so this sweep does not drop a lock that is still
    // running.
    std::erase_if(attempts_, [&](const auto& entry) { return elapsed(now_ms, entry.second.last_failure) >= kIdleMs; });
    auto it = attempts_.find(key);
    if (it == attempts_.end()) return std::nullopt;
    auto& a = it->second;
    if (!a.lock_end) return std::nullopt;
    if (*a.lock_end > now_ms) {
        // Rounds up to whole seconds: 1001 ms left gives 2, and 1 ms gives 1.
        auto seconds = (*a.lock_end - now_ms + 999) / 1000;
        return seconds < 1 ? 1 : seconds;
    }
    a.lock_end.reset();
    a.failures = 0;
    return std::nullopt;
}

FailureVerdict AttemptLimiter::record_failure(const std::string& key, std::uint64_t now_ms) {
    auto [it, created] = attempts_.try_emplace(key);
    auto& a = it->second;
    if (created) {
        a.window_start = now_ms;
        a.last_failure = now_ms;
    }
    if (elapsed(now_ms, a.window_start) < kWindowMs) {
        ++a.window_failures;
    } else {
        a.window_start = now_ms;
        a.window_failures = 1;
    }
    ++a.failures;
    a.last_failure = now_ms;
    // Tested before the window count, so a fifth failure in a row locks even when the pause would
    // also apply.
    if (a.failures > kLockAfter) {
        a.lock_end = now_ms + kLockMs;
        return {FailureVerdict::Kind::Locked, kLockMs / 1000};
    }
    if (a.window_failures >= kRateLimitAfter) return {FailureVerdict::Kind::RateLimited, kRateLimitSeconds};
    return {};
}

void AttemptLimiter::record_success(const std::string& key) { attempts_.erase(key); }

void AttemptLimiter::clear() { attempts_.clear(); }

}  // namespace orvane::domain::access
