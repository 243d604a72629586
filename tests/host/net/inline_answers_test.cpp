// Answers that come from memory do not wait for the pool for blocking work: with every pool
// thread held by handlers stuck on a slow disk, inline routes, the fast side of asynchronous
// routes and GET /api/v1/live still answer, while work that needs the pool waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/net/http_server.hpp"
#include "support/app_server.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"

namespace orvane::host::net {
namespace {

using namespace std::chrono_literals;

// Holds every thread of a runtime's blocking pool until released, as handlers stuck on a slow
// file system would. More tasks are queued than the pool has threads, so the pool is full.
class StuckPool {
public:
    explicit StuckPool(app::Scheduler& scheduler) {
        // The tasks queued behind the pool's threads run after release, possibly after this
        // object is gone: they hold the gate, not the object.
        for (int i = 0; i < kTasks; ++i)
            scheduler.blocking([gate = gate_] {
                ++gate->inside;
                gate->released.wait();
            });
        // Filled once the count stops rising.
        int seen = -1;
        while (seen != inside()) {
            seen = inside();
            std::this_thread::sleep_for(100ms);
        }
    }
    ~StuckPool() { release(); }
    void release() {
        if (!done_) gate_->release.set_value();
        done_ = true;
    }
    int inside() const { return gate_->inside.load(); }

private:
    struct Gate {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> inside{0};
    };
    static constexpr int kTasks = 1024;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    bool done_ = false;
};

std::future<test::Reply> get_later(std::uint16_t port, std::string target,
                                   std::vector<std::pair<std::string, std::string>> headers = {}) {
    return std::async(std::launch::async, [port, target = std::move(target), headers = std::move(headers)] {
        return test::get(port, target, headers);
    });
}

TEST(InlineAnswers, HandlerFormsAnswerOnTheWorkerThreadUnlessTheyNeedThePool) {
    Runtime runtime;
    test::TempDir uploads;
    auto router = std::make_shared<http::Router>();
    router->add({"GET"}, "/blocking", [](http::HttpRequest&) { return http::HttpResponse::text(200, "blocking"); });
    router->add_inline({"GET"}, "/inline", [](http::HttpRequest&) { return http::HttpResponse::text(200, "inline"); });
    router->add_async(
        {"GET"}, "/async/:id",
        [](http::HttpRequest& req) -> std::optional<http::HttpResponse> {
            if (req.params["id"] != "cached") return std::nullopt;
            return http::HttpResponse::text(200, "fast");
        },
        [](http::HttpRequest& req) { return http::HttpResponse::text(200, "slow " + req.params["id"]); });
    // A layer sees every request once per run and marks the answer, whichever road it took.
    router->layer([](http::HttpRequest& req, const http::Handler& next) {
        auto res = next(req);
        res.headers.add("x-layer", "1");
        return res;
    });
    HttpServer server(runtime, router, uploads.path());
    auto bound = server.bind("127.0.0.1", 0);
    ASSERT_TRUE(bound);
    server.start();

    {
        StuckPool stuck(runtime);
        ASSERT_GT(stuck.inside(), 0);
        auto blocking = get_later(*bound, "/blocking");
        auto missed = get_later(*bound, "/async/other");

        struct Case {
            const char* target;
            const char* body;
        };
        for (const Case& c : {Case{"/inline", "inline"}, Case{"/async/cached", "fast"}}) {
            auto answer = get_later(*bound, c.target);
            ASSERT_EQ(answer.wait_for(5s), std::future_status::ready) << c.target << " waited for the pool";
            auto reply = answer.get();
            EXPECT_EQ(reply.status, 200u) << c.target;
            EXPECT_EQ(reply.body, c.body) << c.target;
            EXPECT_EQ(reply.header("x-layer"), std::optional<std::string>("1")) << c.target;
        }
        // Proof that the pool is really held: what needs it has not been answered.
        EXPECT_EQ(blocking.wait_for(0ms), std::future_status::timeout);
        EXPECT_EQ(missed.wait_for(0ms), std::future_status::timeout);

        stuck.release();
        EXPECT_EQ(blocking.get().body, "blocking");
        auto slow = missed.get();
        EXPECT_EQ(slow.body, "slow other");
        EXPECT_EQ(slow.header("x-layer"), std::optional<std::string>("1"));
    }
    std::promise<void> drained;
    server.shutdown([&] { drained.set_value(); });
    drained.get_future().wait();
}

TEST(InlineAnswers, LiveStateAnswersWhileThePoolIsHeldAndFollowsEveryChange) {
    test::TempDir dir;
    test::AppServer app(dir.path());
    const std::vector<std::pair<std::string, std::string>> admin = {{"Authorization", "Bearer chief-pass-badge"}};
    auto first = test::get(app.port(), "/api/v1/live", admin);
    ASSERT_EQ(first.status, 200u);

    auto show = test::send_json(app.port(), "POST", "/api/v1/control/live",
                                R"({"action":"show","slide":{"id":"on-air","title":"Псалом"}})", admin);
    ASSERT_EQ(show.status, 200u);
    auto shown = test::get(app.port(), "/api/v1/live", admin);
    ASSERT_EQ(shown.status, 200u);
    EXPECT_NE(shown.body, first.body) << "the answer follows the change";
    EXPECT_NE(shown.body.find(R"("id":"on-air")"), std::string::npos) << shown.body;

    StuckPool stuck(*app.context().scheduler);
    auto during = get_later(app.port(), "/api/v1/live", admin);
    ASSERT_EQ(during.wait_for(5s), std::future_status::ready) << "GET /api/v1/live waited for the pool";
    auto reply = during.get();
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, shown.body);
    EXPECT_EQ(reply.header("Content-Type"), std::optional<std::string>("application/json"));
    stuck.release();
}

}  // namespace
}  // namespace orvane::host::net
