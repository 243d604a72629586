/*
 * Tests AccessService against in-memory ports: a clock, a source of secrets, a device repository
 * and an event publisher. The fixture owns the ports and make() builds a service on them, so a
 * test can inspect what was saved or published, or start a second service over the same
 * repository. Callers are described by host_facts and lan_facts, and pairing attempts by
 * PairingRequest. Timing is tested by advancing the clock by hand, never by waiting.
 */
#include "application/access/access_service.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "application/access/fake_access_ports.hpp"

namespace orvane::app::access {
namespace {

using namespace testing;
using domain::access::AccessError;
using domain::access::CallerFacts;
using domain::access::MonitorAssignment;
using domain::access::MonitorType;
using domain::access::RouteAccess;
using domain::access::Session;
using domain::access::UserRole;

// Maps token to session, with one session for each role the tests use. The values are device id,
// device name and role.
const SessionMap kSessions = {
    {"t-admin", Session{"d-admin", "Admin", UserRole::Admin}},
    {"t-op", Session{"d-op", "Op", UserRole::Operator}},
    {"t-disp", Session{"d-disp", "Disp", UserRole::Display}},
};

// A caller on the loopback address without a token, which the tests below expect to be treated as
// an admin.
CallerFacts host_facts() { return {std::nullopt, std::nullopt, "localhost:4949", domain::access::parse_ip_address("127.0.0.1")}; }
// The token is a view, so its text must outlive the returned facts. Literals do, and so does a
// token held in a pairing result that is still in scope.
CallerFacts lan_facts(std::optional<std::string_view> token = std::nullopt) {
    return {token, std::nullopt, "192.168.1.20:4949", domain::access::parse_ip_address("192.168.1.30")};
}

class AccessServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<CountingSecrets> secrets = std::make_shared<CountingSecrets>();
    std::shared_ptr<MemoryDeviceRepository> repo = std::make_shared<MemoryDeviceRepository>();
    std::shared_ptr<RecordingPublisher> events = std::make_shared<RecordingPublisher>();

    // The ports are shared and not copied: a second service made in the same test sees what the
    // first one stored. Pass {} to start without sessions.
    std::unique_ptr<AccessService> make(SessionMap initial = kSessions, bool approval = false) {
        return std::make_unique<AccessService>(clock, secrets, repo, events, std::move(initial), approval);
    }

    // Device id, name and client type stay unset. The fixed limiter key makes all failures sent
    // through this helper count against the same peer, unless a test changes the key.
    static PairingRequest with_pin(std::string pin) {
        PairingRequest r;
        r.limiter_key = "192.168.1.30";
        r.pin = std::move(pin);
        return r;
    }
};

TEST_F(AccessServiceTest, StoredSessionsWinOverTheInitialOnesAndNothingIsSavedAtStart) {
    repo->sessions = {{"stored", Session{"d", "Stored", UserRole::Operator}}};
    auto service = make();
    EXPECT_TRUE(service->identify(lan_facts("stored")));
    // Any stored session replaces the initial map as a whole; the two are not merged, so a token
    // known only from the initial map is refused.
    EXPECT_FALSE(service->identify(lan_facts("t-admin")));
    EXPECT_EQ(repo->session_saves + repo->monitor_saves, 0);

    // With an empty repository the initial sessions do count, yet starting up still writes
    // nothing.
    repo->sessions.clear();
    auto fresh = make();
    EXPECT_TRUE(fresh->identify(lan_facts("t-admin")));
    EXPECT_EQ(repo->session_saves, 0);
}

TEST_F(AccessServiceTest, AuthorizesEachRoleOnEachRouteClass) {
    auto service = make();
    struct Case {
        CallerFacts facts;
        RouteAccess route;
        bool writing;
        // Unset means the request must be allowed, and only then is `role` compared. The {} given
        // as role in the refused rows is never read.
        std::optional<AccessError> refused;
        UserRole role;
    };
    // The rows also fix which refusal wins. A display writing to an admin route gets AdminRequired
    // and not ReadOnlyRole, while on a public route it may write. Tokens match by exact text, so a
    // change of case or a missing last letter makes them unknown.
    const Case cases[] = {
        {host_facts(), RouteAccess::Admin, true, std::nullopt, UserRole::Admin},
        {host_facts(), RouteAccess::Authenticated, true, std::nullopt, UserRole::Admin},
        {lan_facts(), RouteAccess::Authenticated, false, AccessError::Unauthorized, {}},
        {lan_facts("t-admin"), RouteAccess::Admin, true, std::nullopt, UserRole::Admin},
        {lan_facts("t-op"), RouteAccess::Admin, false, AccessError::AdminRequired, {}},
        {lan_facts("t-op"), RouteAccess::Authenticated, true, std::nullopt, UserRole::Operator},
        {lan_facts("t-disp"), RouteAccess::Authenticated, false, std::nullopt, UserRole::Display},
        {lan_facts("t-disp"), RouteAccess::Authenticated, true, AccessError::ReadOnlyRole, {}},
        {lan_facts("t-disp"), RouteAccess::Admin, true, AccessError::AdminRequired, {}},
        {lan_facts("t-disp"), RouteAccess::Public, true, std::nullopt, UserRole::Display},
        // A token decides alone: unknown is refused even from the host computer.
        {CallerFacts{"nope", std::nullopt, "localhost", domain::access::parse_ip_address("127.0.0.1")},
         RouteAccess::Authenticated, false, AccessError::Unauthorized, {}},
        {lan_facts("T-ADMIN"), RouteAccess::Authenticated, false, AccessError::Unauthorized, {}},
        {lan_facts("t-admi"), RouteAccess::Authenticated, false, AccessError::Unauthorized, {}},
    };
    // The ASSERT lines end the whole test at the first wrong outcome, so later rows are not run.
    // The case number counts from 0 in the table above.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto result = service->authorize_request(c.facts, c.route, c.writing);
        if (c.refused) {
            ASSERT_FALSE(result) << "case " << i;
            EXPECT_EQ(result.error(), *c.refused) << "case " << i;
        } else {
            ASSERT_TRUE(result) << "case " << i;
            EXPECT_EQ(result->role(), c.role) << "case " << i;
        }
    }
}

TEST_F(AccessServiceTest, PairingSecretsGoToTheHostAndAdminsOnly) {
    auto service = make();
    auto first = service->pairing_session(host_facts());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pin, "123456");
    // 600,000 ms is ten minutes from the moment of the call.
    EXPECT_EQ(first->expires_at_ms, clock->now + 600'000);
    clock->advance_seconds(60);
    auto second = service->pairing_session(lan_facts("t-admin"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pin, first->pin);
    EXPECT_EQ(second->pairing_key, first->pairing_key);
    // The expiry slides: asking again 60 s later moves it by 60,000 ms, while the PIN and the key
    // stay the same.
    EXPECT_EQ(second->expires_at_ms, first->expires_at_ms + 60'000);
    // Every refusal here is AdminRequired, even with no token or an unknown one, where
    // authorize_request answers Unauthorized on an authenticated route.
    for (auto facts : {lan_facts("t-op"), lan_facts("t-disp"), lan_facts(), lan_facts("unknown")}) {
        auto refused = service->pairing_session(facts);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), AccessError::AdminRequired);
    }
}

TEST_F(AccessServiceTest, PairingIssuesSessionsOrWaitsForApproval) {
    struct Case {
        const char* label;
        bool approval;
        bool pin, key;
        std::optional<std::string> name, client_type;
        enum { Approved, Pending, Invalid } expected;
        // Read only for approved rows; rows that leave it out expect an operator.
        UserRole role = UserRole::Operator;
    };
    // The columns are label, approval setting, PIN sent, key sent, name, client type, outcome and
    // role. Either the approval setting or the exact name "New Operator" makes a PIN alone wait,
    // and the pairing key overrides both. Only the exact client type "display" changes the role;
    // "admin" still yields an operator.
    const Case cases[] = {
        {"pin, named tablet", false, true, false, "Tablet 1", std::nullopt, Case::Approved, UserRole::Operator},
        {"pin, display", false, true, false, "Hall", "display", Case::Approved, UserRole::Display},
        {"pin, Display is not display", false, true, false, "Hall", "Display", Case::Approved, UserRole::Operator},
        {"pin, admin is not issued", false, true, false, "X", "admin", Case::Approved, UserRole::Operator},
        {"approval on, pin alone", true, true, false, "Tablet", std::nullopt, Case::Pending},
        {"approval on, key", true, false, true, "Tablet", std::nullopt, Case::Approved},
        {"approval on, pin and key", true, true, true, "Tablet", std::nullopt, Case::Approved},
        {"New Operator waits", false, true, false, "New Operator", std::nullopt, Case::Pending},
        {"new operator does not", false, true, false, "new operator", std::nullopt, Case::Approved},
        {"New Operator with key", false, false, true, "New Operator", std::nullopt, Case::Approved},
        {"neither", false, false, false, "Tablet", std::nullopt, Case::Invalid},
    };
    for (const auto& c : cases) {
        // Sessions left by an earlier row would win over the empty initial map, and the save
        // counter must start at 0 for the checks below.
        repo->sessions.clear();
        repo->session_saves = 0;
        auto service = make({}, c.approval);
        // The real PIN and key are asked for through the host, so the rows do not depend on what
        // the secrets port hands out.
        auto secrets_now = service->pairing_session(host_facts()).value();
        PairingRequest r;
        r.limiter_key = "k";
        r.device_id = "dev-1";
        r.device_name = c.name;
        r.client_type = c.client_type;
        if (c.pin) r.pin = secrets_now.pin;
        if (c.key) r.pairing_key = secrets_now.pairing_key;
        auto result = service->verify_pairing(r);
        switch (c.expected) {
            case Case::Approved: {
                ASSERT_TRUE(result) << c.label;
                auto* approved = std::get_if<PairingApproved>(&*result);
                ASSERT_NE(approved, nullptr) << c.label;
                EXPECT_EQ(approved->session, (Session{"dev-1", *c.name, c.role})) << c.label;
                // The session must be in the repository by the time the call returns, and its
                // token must work at once.
                EXPECT_EQ(repo->sessions.at(approved->token), approved->session) << c.label;
                EXPECT_TRUE(service->identify(lan_facts(approved->token))) << c.label;
                break;
            }
            case Case::Pending:
                // Waiting for approval is a successful result with another alternative inside, not
                // an error. No session may be saved for it yet.
                ASSERT_TRUE(result) << c.label;
                EXPECT_TRUE(std::holds_alternative<PairingPending>(*result)) << c.label;
                EXPECT_EQ(repo->session_saves, 0) << c.label;
                break;
            case Case::Invalid:
                ASSERT_FALSE(result) << c.label;
                EXPECT_EQ(result.error().kind, PairingError::Kind::InvalidCredentials) << c.label;
                EXPECT_EQ(repo->session_saves, 0) << c.label;
                break;
        }
    }
}

TEST_F(AccessServiceTest, MissingDeviceFactsAreFilledAndThePinKeepsWorking) {
    auto service = make({});
    auto first = service->verify_pairing(with_pin("123456"));
    ASSERT_TRUE(first);
    const auto& a = std::get<PairingApproved>(*first);
    EXPECT_EQ(a.session.device_name, "Unknown Device");
    EXPECT_TRUE(a.session.device_id.starts_with("generated-"));

    // Empty text is not the same as unset: it is kept as given, whereas the unset fields above
    // were filled in.
    auto named_empty = with_pin("123456");
    named_empty.device_name = "";
    named_empty.device_id = "";
    auto second = service->verify_pairing(named_empty);
    ASSERT_TRUE(second);
    const auto& b = std::get<PairingApproved>(*second);
    EXPECT_EQ(b.session, (Session{"", "", UserRole::Operator}));
    // The same PIN pairs twice and gives two tokens, so a successful pairing does not use the PIN
    // up.
    EXPECT_NE(a.token, b.token);
    EXPECT_EQ(repo->sessions.size(), 2u);
    // A PIN with a blank around it is a different text.
    EXPECT_FALSE(service->verify_pairing(with_pin(" 123456")));
}

TEST_F(AccessServiceTest, ConcurrentPairingsAllReachTheRepository) {
    auto service = make({});
    std::vector<std::thread> threads;
    // 8 threads with 10 pairings each must leave 80 sessions. A save carrying an older snapshot
    // that landed last would leave fewer.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                auto r = with_pin("123456");
                // Each thread has a limiter key of its own, as separate devices would.
                r.limiter_key = "peer-" + std::to_string(t);
                EXPECT_TRUE(service->verify_pairing(r));
            }
        });
    // The repository is read without a lock below, so all threads must have finished first.
    for (auto& th : threads) th.join();
    // Whatever order the saves came in, the last one held every session.
    EXPECT_EQ(repo->sessions.size(), 80u);
}

TEST_F(AccessServiceTest, FailuresRateLimitThenLockEvenTheRightPin) {
    auto service = make({});
    // ASSERT_FALSE returns from this lambda only, so the test goes on with its next step after a
    // failed one.
    auto expect_error = [&](PairingRequest r, PairingError::Kind kind, std::uint64_t seconds) {
        auto result = service->verify_pairing(std::move(r));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, kind);
        EXPECT_EQ(result.error().retry_after_seconds, seconds);
    };
    // A request with neither PIN nor key is a failed attempt like a wrong PIN, and both kinds add
    // to the same count.
    PairingRequest empty;
    empty.limiter_key = "192.168.1.30";
    // The first three failures cost no waiting time. The fourth asks for 5 s and the fifth locks
    // the peer for 900 s, even though the clock has not moved and those 5 s have not passed.
    for (int i = 0; i < 3; ++i) expect_error(empty, PairingError::Kind::InvalidCredentials, 0);
    expect_error(with_pin("000000"), PairingError::Kind::RateLimited, 5);
    expect_error(empty, PairingError::Kind::Locked, 900);
    clock->advance_seconds(10);
    // 900 s less the 10 s gone by leaves 890, and the right PIN does not shorten the lock.
    expect_error(with_pin("123456"), PairingError::Kind::Blocked, 890);
    // Another address is not affected.
    auto other = with_pin("123456");
    // The limiter key is plain text and need not be an address.
    other.limiter_key = "unknown";
    EXPECT_TRUE(service->verify_pairing(other));

    // 10 s and 890 s make exactly 900, so the lock is already over at its last second and not one
    // later.
    clock->advance_seconds(890);
    EXPECT_TRUE(service->verify_pairing(with_pin("123456")));
}

TEST_F(AccessServiceTest, AssignMonitorMergesSavesAndPublishes) {
    auto service = make();
    // Asking about a device without an assignment neither creates nor saves one, so the two saves
    // counted below come from the assignments alone.
    EXPECT_EQ(service->monitor_assignment("d-disp"), std::nullopt);
    // Blanks around the name are trimmed, and the type that was not given stays unset.
    auto first = service->assign_monitor("d-disp", std::string("  Hall  "), std::nullopt);
    EXPECT_EQ(first, (MonitorAssignment{"Hall", std::nullopt}));
    // An empty name means no change: "Hall" is kept and only the type is added.
    auto second = service->assign_monitor("d-disp", std::string(""), MonitorType::Stage);
    EXPECT_EQ(second, (MonitorAssignment{"Hall", MonitorType::Stage}));
    EXPECT_EQ(service->monitor_assignment("d-disp"), second);
    EXPECT_EQ(repo->monitors.at("d-disp"), second);
    EXPECT_EQ(repo->monitor_saves, 2);

    ASSERT_EQ(events->events.size(), 2u);
    // The event carries the merged assignment and not the arguments of the call, so it names
    // "Hall" although the second call passed an empty name.
    const auto& e = std::get<MonitorUpdated>(events->events[1]);
    EXPECT_EQ(e.device_id, "d-disp");
    EXPECT_EQ(e.device_name, "Hall");
    EXPECT_EQ(e.monitor_type, MonitorType::Stage);
}

TEST_F(AccessServiceTest, ResetReplacesSessionsAndPinButKeepsTheKey) {
    // Approval starts switched on so that the reset below can be seen to switch it off.
    auto service = make({}, true);
    auto before = service->pairing_session(host_facts()).value();
    service->assign_monitor("d-disp", std::string("Hall"), std::nullopt);
    PairingRequest empty;
    empty.limiter_key = "k";
    // Five failures are what locks a peer, as the rate limit test shows.
    for (int i = 0; i < 5; ++i) service->verify_pairing(empty);

    // Must be set before the reset, which draws a new PIN because none is passed to it.
    secrets->next_pin = "654321";
    // The arguments are PIN, approval and the new sessions. An unset approval means off and does
    // not keep the previous setting.
    service->reset(std::nullopt, std::nullopt, kSessions);
    auto after = service->pairing_session(host_facts()).value();
    EXPECT_EQ(after.pin, "654321");
    EXPECT_EQ(after.pairing_key, before.pairing_key);
    EXPECT_FALSE(service->require_approval());
    EXPECT_EQ(service->monitor_assignment("d-disp"), std::nullopt);
    // Unlike start-up, a reset does save: the repository now holds the given sessions and no
    // monitor assignments.
    EXPECT_EQ(repo->sessions, kSessions);
    EXPECT_TRUE(repo->monitors.empty());
    EXPECT_EQ(events->events.size(), 1u);  // only the assignment published
    // The limiter was cleared: the locked key may pair again.
    auto retry = with_pin("654321");
    retry.limiter_key = "k";
    EXPECT_TRUE(service->verify_pairing(retry));

    // A PIN that is passed in is used as it stands, even with two digits, and none is drawn.
    int drawn = secrets->pins_drawn;
    service->reset(std::string("12"), true, {});
    EXPECT_EQ(secrets->pins_drawn, drawn);
    EXPECT_EQ(service->pairing_session(host_facts())->pin, "12");
    EXPECT_TRUE(service->require_approval());
    // An empty session map is saved as well, which removes the stored sessions.
    EXPECT_TRUE(repo->sessions.empty());
}

}  // namespace
}  // namespace orvane::app::access
