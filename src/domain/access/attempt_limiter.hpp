#pragma once
// Slows down guessing of the pairing PIN, per caller key. Pure: the owner serialises the calls
// and passes the time in (milliseconds since the Unix epoch).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace orvane::domain::access {

struct FailureVerdict {
    enum class Kind { NoLimit, RateLimited, Locked };
    Kind kind = Kind::NoLimit;
    std::uint64_t seconds = 0;  // to wait, for RateLimited and Locked

    bool operator==(const FailureVerdict&) const = default;
};

class AttemptLimiter {
public:
    static constexpr std::uint64_t kWindowMs = 60'000;
    // The fourth failure within one window is answered with a short pause.
    static constexpr std::uint32_t kRateLimitAfter = 4;
    static constexpr std::uint64_t kRateLimitSeconds = 5;
    // The fifth failure in a row locks the key out.
    static constexpr std::uint32_t kLockAfter = 4;
    static constexpr std::uint64_t kLockMs = 900'000;
    // Entries without a failure for an hour are forgotten.
    static constexpr std::uint64_t kIdleMs = 3'600'000;

    // nullopt when the key may try; otherwise the seconds left of its lock (at least 1).
    std::optional<std::uint64_t> check(const std::string& key, std::uint64_t now_ms);
    FailureVerdict record_failure(const std::string& key, std::uint64_t now_ms);
    void record_success(const std::string& key);
    void clear();

private:
    struct Attempt {
        std::optional<std::uint64_t> lock_end;
        std::uint64_t window_start = 0;
        std::uint64_t last_failure = 0;
        std::uint32_t failures = 0;
        std::uint32_t window_failures = 0;
    };
    std::map<std::string, Attempt> attempts_;
};

}  // namespace orvane::domain::access
