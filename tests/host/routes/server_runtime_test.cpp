#include "host/routes/server_runtime.hpp"

#include <gtest/gtest.h>

namespace orvane::host::routes {
namespace {

using domain::host::AutostartState;
using runtime::ExitIntent;

struct FakeAutostart : app::host::AutostartSwitch {
    AutostartState current{true, true, "systemd-user"};
    std::optional<std::string> refusal;  // set() fails with this text
    std::vector<bool> requested;

    AutostartState state() override { return current; }
    app::Expected<AutostartState, std::string> set(bool enabled) override {
        requested.push_back(enabled);
        if (refusal) return app::fail(*refusal);
        current.enabled = enabled;
        return current;
    }
};

// Keeps delayed tasks until the test runs them.
struct ManualScheduler : app::Scheduler {
    struct Task {
        std::chrono::milliseconds delay;
        std::function<void()> run;
    };
    std::vector<Task> tasks;
    void after(std::chrono::milliseconds delay, std::function<void()> task) override {
        tasks.push_back({delay, std::move(task)});
    }
    void run_all() {
        for (auto& t : tasks) t.run();
        tasks.clear();
    }
};

class ServerRuntimeTest : public ::testing::Test {
protected:
    http::Router routes(bool supervised) {
        return server_runtime_routes({shutdown, scheduler, autostart, supervised, "/srv/orvane",
                                      [this] { return recording; }});
    }
    http::HttpResponse send(const http::Router& router, std::string method, std::string path,
                            std::optional<std::string> json = std::nullopt) {
        http::HttpRequest r;
        r.method = std::move(method);
        r.path = std::move(path);
        r.target = r.path;
        if (json) {
            r.headers.add("Content-Type", "application/json");
            r.body = *json;
        }
        return router.handle(r);
    }

    std::shared_ptr<runtime::Shutdown> shutdown = std::make_shared<runtime::Shutdown>();
    ManualScheduler scheduler;
    std::shared_ptr<FakeAutostart> autostart = std::make_shared<FakeAutostart>();
    bool recording = false;
};

TEST_F(ServerRuntimeTest, RuntimePayloadKeysComeOutSorted) {
    auto router = routes(true);
    auto res = send(router, "GET", "/api/v1/server/runtime");
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.body,
              R"({"autostart":{"enabled":true,"mechanism":"systemd-user","supported":true},)"
              R"("dataDir":"/srv/orvane","logFile":"/srv/orvane/logs/server.log","supervised":true})");

    autostart->current = {false, false, std::nullopt};
    res = send(routes(false), "GET", "/api/v1/server/runtime");
    EXPECT_EQ(res.body,
              R"({"autostart":{"enabled":false,"mechanism":null,"supported":false},)"
              R"("dataDir":"/srv/orvane","logFile":"/srv/orvane/logs/server.log","supervised":false})");
}

TEST_F(ServerRuntimeTest, SwitchingAutostartAnswersTheNewStateOrTheStateWithTheError) {
    auto router = routes(false);
    autostart->current.enabled = true;
    auto res = send(router, "PUT", "/api/v1/server/autostart", R"({"enabled":false,"extra":1})");
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(autostart->requested, std::vector<bool>{false});
    EXPECT_EQ(res.body,
              R"({"autostart":{"enabled":false,"mechanism":"systemd-user","supported":true},)"
              R"("dataDir":"/srv/orvane","logFile":"/srv/orvane/logs/server.log","supervised":false})");

    autostart->refusal = "Failed to enable unit: Unit file orvane.service does not exist.";
    res = send(router, "PUT", "/api/v1/server/autostart", R"({"enabled":true})");
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.body,
              R"({"autostart":{"enabled":false,"mechanism":"systemd-user","supported":true},)"
              R"("dataDir":"/srv/orvane","error":"Failed to enable unit: Unit file orvane.service does not exist.",)"
              R"("logFile":"/srv/orvane/logs/server.log","supervised":false})");
}

TEST_F(ServerRuntimeTest, AutostartBodiesThatDoNotFitAreRefusedBeforeSwitching) {
    auto router = routes(false);
    struct Case {
        std::optional<std::string> body;
        unsigned status;
    };
    const Case cases[] = {
        {R"({})", 422}, {R"({"enabled":"yes"})", 422}, {R"({"enabled":null})", 422},
        {R"({"enabled":true,"enabled":false})", 422}, {R"([true])", 422}, {R"({"enabled":)", 400},
        {std::nullopt, 415},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send(router, "PUT", "/api/v1/server/autostart", c.body).status, c.status) << c.body.value_or("<none>");
    EXPECT_TRUE(autostart->requested.empty());
}

TEST_F(ServerRuntimeTest, StopAndRestartAreRefusedOrTakeEffectAfterTheDelay) {
    struct Case {
        const char* path;
        bool supervised, recording;
        unsigned status;
        std::string body;
        std::optional<ExitIntent> intent;
    };
    const std::vector<Case> cases = {
        {"/api/v1/server/stop", false, false, 202, R"({"status":"stopping"})", ExitIntent::Stop},
        {"/api/v1/server/stop", false, true, 409, R"({"error":"recording_in_progress"})", std::nullopt},
        {"/api/v1/server/restart", false, false, 409, R"({"error":"not_supervised"})", std::nullopt},
        {"/api/v1/server/restart", false, true, 409, R"({"error":"not_supervised"})", std::nullopt},
        {"/api/v1/server/restart", true, true, 409, R"({"error":"recording_in_progress"})", std::nullopt},
        {"/api/v1/server/restart", true, false, 202, R"({"status":"restarting"})", ExitIntent::Restart},
    };
    for (const auto& c : cases) {
        shutdown = std::make_shared<runtime::Shutdown>();
        recording = c.recording;
        auto res = send(routes(c.supervised), "POST", c.path);
        EXPECT_EQ(res.status, c.status) << c.path;
        EXPECT_EQ(res.body, c.body) << c.path;
        EXPECT_FALSE(shutdown->intent()) << "nothing happens before the delay";
        ASSERT_EQ(scheduler.tasks.size(), c.intent ? 1u : 0u) << c.path;
        if (c.intent) {
            EXPECT_EQ(scheduler.tasks.front().delay, std::chrono::milliseconds(300));
        }
        scheduler.run_all();
        EXPECT_EQ(shutdown->intent(), c.intent) << c.path;
    }
}

TEST_F(ServerRuntimeTest, AStopFollowedByARestartEndsAsAStop) {
    auto router = routes(true);
    EXPECT_EQ(send(router, "POST", "/api/v1/server/stop").status, 202u);
    EXPECT_EQ(send(router, "POST", "/api/v1/server/restart").status, 202u);
    std::optional<ExitIntent> woken;
    shutdown->wait([&](ExitIntent intent) { woken = intent; });
    scheduler.run_all();
    EXPECT_EQ(woken, ExitIntent::Stop);
    EXPECT_EQ(shutdown->intent(), ExitIntent::Stop);
}

}  // namespace
}  // namespace orvane::host::routes
