/*
 * Tests the reset route at three levels: parsing the body, running the steps with recording
 * lambdas, and running the steps of real storage, access and host services. A request is parsed
 * into a TestResetRequest, the steps of ResetDeps then run in a fixed order, and the reply reports
 * success even if a step fails. Only a body that is too large stops the route before its first
 * step. The settings file comes last because it saves what the host and access steps have just
 * restored.
 */
#include "host/routes/test_reset.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "application/access/fake_access_ports.hpp"
#include "host/http/json_body.hpp"
#include "infrastructure/access/fixture_sessions.hpp"
#include "infrastructure/storage/json_file.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::host::routes {
namespace {

// Sets no Content-Type, even for a JSON body: unlike the settings PUT, this route must accept a
// body without it.
http::HttpRequest reset_request(std::string method, std::string body = {}) {
    http::HttpRequest r;
    r.method = std::move(method);
    r.path = r.target = "/api/v1/test/reset";
    r.body = std::move(body);
    return r;
}

TEST(TestResetRequest, OneBadFieldDiscardsTheWholeBody) {
    struct Case {
        const char* body;
        // The fields are the PIN and then the approval rule; an unset one means the body did not
        // choose.
        TestResetRequest want;
    };
    // Null counts as absent and an unknown key is ignored, but a wrong type or a repeated key
    // throws away the good fields as well: a valid "111111" next to "yes" gives an empty request.
    // The PIN is taken as it stands, blanks included, and snake_case names are not aliases here.
    const std::vector<Case> cases = {
        {"", {}},
        {"not json", {}},
        {R"({"requireApproval":true})", {std::nullopt, true}},
        {R"({"pinCode":" 0042 x"})", {" 0042 x", std::nullopt}},
        {R"({"pinCode":"111111","requireApproval":false,"other":[1]})", {"111111", false}},
        {R"({"pinCode":null,"requireApproval":null})", {}},
        {R"({"pinCode":123456,"requireApproval":true})", {}},
        {R"({"pinCode":"111111","requireApproval":"yes"})", {}},
        {R"({"pinCode":"1","pinCode":"2"})", {}},
        {R"({"pin_code":"111111","require_approval":true})", {}},
        {R"(["111111",true])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_test_reset_request(c.body), c.want) << c.body;
}

TEST(TestResetRoute, RunsEveryStepInOrderEvenPastAFailingOne) {
    std::vector<std::string> ran;
    // The inner lambda copies the name, since the parameter is gone by the time the step runs, but
    // refers to the one shared list.
    auto step = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    // Optional, so that an access step that never ran differs from one that got an empty request.
    std::optional<TestResetRequest> seen;
    ResetDeps deps;
    deps.storage_wipe = step("storage");
    // Records itself before throwing, so the list shows both that it ran and that the steps after
    // it still did.
    deps.live = [&] {
        ran.push_back("live");
        throw std::runtime_error("live state file locked");
    };
    deps.host_settings = step("host settings");
    deps.access = [&](const TestResetRequest& r) {
        ran.push_back("access");
        seen = r;
    };
    // Fails through its return value where the live step throws; neither kind of failure may show
    // in the reply.
    deps.persist_config = [&]() -> app::Expected<app::Done, std::string> {
        ran.push_back("settings file");
        return app::fail(std::string("disk full"));
    };
    http::Router router;
    add_test_reset_route(router, std::move(deps));

    auto post = reset_request("POST", R"({"pinCode":"424242","requireApproval":true})");
    auto res = router.handle(post);
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.body, R"({"message":"Test state reset successfully","success":true})");
    EXPECT_EQ(ran, (std::vector<std::string>{"storage", "live", "host settings", "access", "settings file"}));
    EXPECT_EQ(seen, (TestResetRequest{"424242", true}));

    // GET resets too. Having no body, it must hand over an empty request and nothing kept from the
    // POST before it.
    auto get = reset_request("GET");
    EXPECT_EQ(router.handle(get).status, 200u);
    EXPECT_EQ(seen, TestResetRequest{});
}

TEST(TestResetRoute, ABodyTooLargeIsRefusedAndNothingIsReset) {
    bool ran = false;
    ResetDeps deps;
    // Storage is the first step in the order, so a reset that got past the size check would set
    // the flag.
    deps.storage_wipe = [&] { ran = true; };
    auto handler = reset_test_state(std::move(deps));
    auto r = reset_request("POST");
    r.body_error = http::BodyError::TooLarge;
    EXPECT_EQ(handler(r).status, 413u);
    EXPECT_FALSE(ran);
}

// The steps of the services that exist, over a real storage and access service.
class TestResetServicesTest : public ::testing::Test {
protected:
    TestResetServicesTest() {
        // The session, the monitor, the host settings and the approval rule all start unlike the
        // state expected after a reset, so the checks cannot pass on what was there before.
        repo->sessions = {{"tok-tablet", {"d-tab", "Tablet", domain::access::UserRole::Operator}}};
        access = std::make_shared<app::access::AccessService>(
            std::make_shared<app::access::testing::FakeClock>(), secrets, repo,
            std::make_shared<app::access::testing::RecordingPublisher>(), app::access::SessionMap{}, false);
        access->assign_monitor("d-proj", std::string("Hall"), domain::access::MonitorType::Stage);
        host->reset({"/mnt/usb", "/mnt/takes", "light", "800x600", "https://m/", "full"});

        ResetDeps deps;
        deps.storage_wipe = [s = storage] { s->wipe(); };
        // The directory passed here is the base of the default paths: the audio and recordings
        // directories end up below it.
        deps.host_settings = reset_host_settings_step(host, dir.path());
        deps.access = reset_access_step(access, infra::access::initial_sessions(true, infra::access::FixtureTokens{}));
        deps.persist_config = persist_config(storage, access, host);
        add_test_reset_route(router, std::move(deps));
    }

    // Reads the PIN as a caller on the loopback address would see it, through the pairing session.
    std::string pin() const {
        return access->pairing_session(domain::access::CallerFacts{{}, {}, {}, domain::access::parse_ip_address("127.0.0.1")})
            ->pin;
    }

    orvane::testing::ScratchDir dir;
    std::shared_ptr<infra::storage::Storage> storage = infra::storage::Storage::open(dir.path()).value();
    // Shared with the access service, so a test can set the next PIN to be drawn.
    std::shared_ptr<app::access::testing::CountingSecrets> secrets =
        std::make_shared<app::access::testing::CountingSecrets>();
    // Also shared, which lets the tests see what the service has saved and not only what it
    // answers.
    std::shared_ptr<app::access::testing::MemoryDeviceRepository> repo =
        std::make_shared<app::access::testing::MemoryDeviceRepository>();
    std::shared_ptr<app::access::AccessService> access;
    std::shared_ptr<app::host::HostService> host = std::make_shared<app::host::HostService>(nullptr);
    http::Router router;
};

TEST_F(TestResetServicesTest, RestoresFixtureSessionsTheChosenPinAndApprovalAndDefaultSettings) {
    auto post = reset_request("POST", R"({"pinCode":"424242","requireApproval":true})");
    ASSERT_EQ(router.handle(post).status, 200u);

    EXPECT_EQ(pin(), "424242");
    EXPECT_TRUE(access->require_approval());
    EXPECT_EQ(repo->sessions, infra::access::initial_sessions(true, infra::access::FixtureTokens{}));
    // The monitor must be gone from the repository and from the service's own answer, as either
    // could keep it without the other.
    EXPECT_TRUE(repo->monitors.empty());
    EXPECT_FALSE(access->monitor_assignment("d-proj"));

    const std::string audio = (dir.path() / "audio").string();
    const std::string takes = (dir.path() / "recordings").string();
    EXPECT_EQ(host->settings(), (domain::host::HostSettings{audio, takes, "dark", "1920x1080", "", "two-lines"}));
    // The service starts with approval off, so the true in the file shows the order at work:
    // written before the access step, it would say false.
    EXPECT_EQ(infra::storage::read_text_file(dir.path() / "settings.json"),
              "{\n"
              "  \"audioDirectory\": \"" + audio + "\",\n"
              "  \"recordingsDirectory\": \"" + takes + "\",\n"
              "  \"defaultTheme\": \"dark\",\n"
              "  \"outputResolution\": \"1920x1080\",\n"
              "  \"bibleRegistryUrl\": \"\",\n"
              "  \"songLinesMode\": \"two-lines\",\n"
              "  \"requireApproval\": true\n"
              "}");
}

TEST_F(TestResetServicesTest, WithoutABodyANewPinIsDrawnAndApprovalIsOff) {
    // Turns approval on first, so that the second reset has something to switch off.
    auto first = reset_request("POST", R"({"requireApproval":true})");
    ASSERT_EQ(router.handle(first).status, 200u);
    EXPECT_TRUE(access->require_approval());

    // With no pinCode in the request the access step draws a PIN from the fake secrets, which deal
    // out this one.
    secrets->next_pin = "987654";
    auto get = reset_request("GET");
    ASSERT_EQ(router.handle(get).status, 200u);
    EXPECT_EQ(pin(), "987654");
    EXPECT_FALSE(access->require_approval());
    auto saved = storage->load_config();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->require_approval);
}

}  // namespace
}  // namespace orvane::host::routes
