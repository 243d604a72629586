/*
 * Drives the attempt limiter through timed failures and checks its two answers: a short rate limit
 * for failures close together and a long lock for five in a row. Time is passed in as
 * milliseconds, so the tests need no sleeping and can even run the clock backwards. Each test
 * builds its own limiter, and the order of calls within a test is what gives each verdict.
 */
#include "domain/access/attempt_limiter.hpp"

#include <gtest/gtest.h>

namespace orvane::domain::access {
namespace {

using Kind = FailureVerdict::Kind;
constexpr std::uint64_t kStart = 1'700'000'000'000;
// Turns seconds after kStart into the milliseconds the limiter takes; fractions survive, so
// at(0.5) is kStart + 500.
std::uint64_t at(double seconds) { return kStart + static_cast<std::uint64_t>(seconds * 1000); }

TEST(AttemptLimiter, FourQuickFailuresRateLimitAndTheFifthLocks) {
    AttemptLimiter limiter;
    const std::string key = "10.0.0.5";
    for (double t : {0.0, 10.0, 20.0}) {
        EXPECT_EQ(limiter.check(key, at(t)), std::nullopt);
        EXPECT_EQ(limiter.record_failure(key, at(t)), (FailureVerdict{Kind::NoLimit, 0}));
    }
    EXPECT_EQ(limiter.record_failure(key, at(30)), (FailureVerdict{Kind::RateLimited, 5}));
    // A rate limit sets no lock: the next attempt is judged and its failure locks.
    EXPECT_EQ(limiter.check(key, at(31)), std::nullopt);
    EXPECT_EQ(limiter.record_failure(key, at(31)), (FailureVerdict{Kind::Locked, 900}));
    EXPECT_EQ(limiter.check(key, at(32)), 899u);
    // Half a second of the lock is left and is reported as 1: the remainder is rounded up, so a
    // locked key is not told to wait 0 seconds.
    EXPECT_EQ(limiter.check(key, at(31 + 899.5)), 1u);
    EXPECT_EQ(limiter.check(key, at(31 + 900)), std::nullopt);
    // The lifted lock restarts the count of failures in a row.
    EXPECT_EQ(limiter.record_failure(key, at(31 + 901)), (FailureVerdict{Kind::NoLimit, 0}));
}

TEST(AttemptLimiter, SpreadOutFailuresLockWithoutRateLimit) {
    AttemptLimiter limiter;
    // At 70 seconds apart the fourth failure finds too few recent ones for a rate limit, but the
    // run of failures has no such window and the fifth still locks.
    for (double t : {0.0, 70.0, 140.0, 210.0})
        EXPECT_EQ(limiter.record_failure("k", at(t)), (FailureVerdict{Kind::NoLimit, 0})) << t;
    EXPECT_EQ(limiter.record_failure("k", at(280)), (FailureVerdict{Kind::Locked, 900}));
}

TEST(AttemptLimiter, SuccessForgetsTheKey) {
    AttemptLimiter limiter;
    for (double t : {0.0, 1.0, 2.0}) limiter.record_failure("k", at(t));
    limiter.record_success("k");
    // Had the three earlier failures been kept, this one would be the fourth and rate limit, and
    // the next would lock.
    EXPECT_EQ(limiter.record_failure("k", at(3)), (FailureVerdict{Kind::NoLimit, 0}));
    EXPECT_EQ(limiter.record_failure("k", at(4)), (FailureVerdict{Kind::NoLimit, 0}));
}

TEST(AttemptLimiter, KeysAreCountedApartAndClearForgetsAll) {
    AttemptLimiter limiter;
    for (double t : {0.0, 1.0, 2.0, 3.0, 4.0}) limiter.record_failure("unknown", at(t));
    EXPECT_EQ(limiter.check("unknown", at(5)), 899u);
    EXPECT_EQ(limiter.check("10.0.0.9", at(5)), std::nullopt);
    limiter.clear();
    EXPECT_EQ(limiter.check("unknown", at(6)), std::nullopt);
}

TEST(AttemptLimiter, EntriesIdleForAnHourAreDropped) {
    AttemptLimiter limiter;
    // If these three were kept, the failure at 3603 would be the fifth in a row and would lock the
    // key.
    for (double t : {0.0, 1.0, 2.0}) limiter.record_failure("k", at(t));
    limiter.check("k", at(2 + 3600));  // exactly one hour after the last failure
    EXPECT_EQ(limiter.record_failure("k", at(2 + 3600)), (FailureVerdict{Kind::NoLimit, 0}));
    limiter.record_failure("k", at(3603));
    limiter.record_failure("k", at(3604));
    // Three failures since the purge, not six: the fourth in the window only rate limits.
    EXPECT_EQ(limiter.record_failure("k", at(3605)), (FailureVerdict{Kind::RateLimited, 5}));
}

TEST(AttemptLimiter, ClockGoingBackCountsAsNoTimePassed) {
    AttemptLimiter limiter;
    for (double t : {100.0, 50.0, 10.0}) limiter.record_failure("k", at(t));
    EXPECT_EQ(limiter.record_failure("k", at(0)), (FailureVerdict{Kind::RateLimited, 5}));
    EXPECT_EQ(limiter.record_failure("k", at(0)), (FailureVerdict{Kind::Locked, 900}));
    // The lock ends 900 seconds after at(0). Asked 5 seconds before that moment, the limiter
    // reports 900 + 5, so the wait can exceed the lock's own length.
    EXPECT_EQ(limiter.check("k", at(0) - 5000), 905u);
}

}  // namespace
}  // namespace orvane::domain::access
