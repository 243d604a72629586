// Service plans through the running server: the demo plan of test mode and the test reset, what
// screens hear, the display's read-only rule, plans across restarts, and a host database with
// damaged rows or one that refuses to save.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "infrastructure/storage/storage.hpp"
#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/raw_db.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kDemoPlan =
    "{\"date\":\"2025-02-26\",\"id\":\"plan-sunday-01\",\"items\":[{\"id\":\"item-song-1024\",\"module\":\"songs\","
    "\"slides\":[{\"background\":{\"type\":\"image\",\"value\":\"/backgrounds/CloudBlue.jpg\"},\"id\":\"slide-1024-1\","
    "\"meta\":{\"collectionId\":\"Песнь_Возрождения_3055\",\"module\":\"songs\",\"partId\":\"v1\",\"partLabel\":\"Куплет 1\","
    "\"songId\":\"1024\",\"songNumber\":1024,\"subIndex\":0,\"subTotal\":1},\"text\":\"Великий Бог, когда на мир смотрю я...\","
    "\"title\":\"\u2116 1024 \u2014 Куплет 1\"},{\"background\":{\"type\":\"image\",\"value\":\"/backgrounds/CloudBlue.jpg\"},"
    "\"id\":\"slide-1024-2\",\"meta\":{\"collectionId\":\"Песнь_Возрождения_3055\",\"module\":\"songs\",\"partId\":\"c1\","
    "\"partLabel\":\"Припев\",\"songId\":\"1024\",\"songNumber\":1024,\"subIndex\":0,\"subTotal\":1},\"text\":\"Тогда поёт "
    "душа моя Тебе:\\n\u00ABВеликий Бог, как велик Ты!\u00BB\",\"title\":\"\u2116 1024 \u2014 Припев\"}],\"title\":\"\u2116 1024. "
    "Великий Бог\"},{\"id\":\"item-bible-jhn-3\",\"module\":\"bible\",\"slides\":[{\"background\":{\"type\":\"image\","
    "\"value\":\"/backgrounds/Sunset.jpg\"},\"id\":\"slide-jhn-3-16\",\"meta\":{\"bookCode\":\"JHN\",\"bookName\":\"От Иоанна\","
    "\"chapter\":3,\"module\":\"bible\",\"translationCode\":\"RST\",\"verse\":16},\"secondaryText\":\"For God so loved the "
    "world...\",\"text\":\"Ибо так возлюбил Бог мир, что отдал Сына Своего Единородного...\",\"title\":\"Иоанна 3:16 [RST]\"}],"
    "\"title\":\"Чтение: Иоанна 3:16\"}],\"title\":\"Воскресное утреннее служение\"}";

// The body is passed on for every method, and a DELETE gives an empty one. Calls without headers
// may change plans; remote(token) brings in a role.
Reply change(const ServerProcess& server, const std::string& method, const std::string& target, const std::string& body,
             const Headers& headers = {}) {
    return send_json(server.port(), method, target, body, headers);
}
// The text is returned without a look at the status, so a failed request shows up only when the
// caller compares or parses it.
std::string plans_of(const ServerProcess& server) { return get(server.port(), "/api/v1/plans").body; }

TEST(Plans, TestModeStartsWithTheDemoPlanAndScreensHearOnlyRealChanges) {
    ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}});
    ASSERT_TRUE(server.start()) << server.output();
    EXPECT_EQ(plans_of(server), R"({"activePlanId":"plan-sunday-01","plans":[)" + kDemoPlan + "]}");
    // The row is read past the server, before the test has changed a plan, so it must come from
    // the start itself.
    EXPECT_EQ(RawDb(server.data_dir() / "orvane.db").rows("SELECT id FROM plans"),
              std::vector<std::string>{"plan-sunday-01"}) << "saved at once";

    WsClient screen;
    ASSERT_TRUE(screen.connect(server.port(), "/ws?token=" + kOperatorToken));
    // The socket hears events from its first STATE_UPDATE on.
    ASSERT_TRUE(screen.read_type("STATE_UPDATE"));
    ASSERT_EQ(change(server, "POST", "/api/v1/plans", R"({"id":"evening","title":"Вечер"})").status, 201u);
    auto created = screen.read_type("PLAN_UPDATED");
    ASSERT_TRUE(created);
    // The message carries the whole list, not just the new plan. The request gave only id and
    // title; the empty date and items are filled in by the server, and the demo plan stays active.
    EXPECT_EQ(*created, R"({"activePlanId":"plan-sunday-01","plans":[)" + kDemoPlan +
                            R"(,{"date":"","id":"evening","items":[],"title":"Вечер"}],"type":"PLAN_UPDATED"})");

    // Neither a change that changes nothing nor a refused one is sent; the next message is the
    // next real change.
    EXPECT_EQ(change(server, "PUT", "/api/v1/plans/active", R"({"planId":"plan-sunday-01"})").status, 200u);
    // Sending the title the plan already has is answered as a success but counts as no change.
    EXPECT_EQ(change(server, "PUT", "/api/v1/plans/evening", R"({"title":"Вечер"})").status, 200u);
    EXPECT_EQ(change(server, "DELETE", "/api/v1/plans/nope", "").status, 404u);
    // A display reads plans but changes none.
    EXPECT_EQ(get(server.port(), "/api/v1/plans/current", remote(kDisplayToken)).status, 200u);
    // One body serves all six routes: it has a title for the plan routes and a planId for the
    // active one. The routes on "evening" name a plan that exists, so 403 there cannot hide a 404.
    for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/api/v1/plans"}, {"PUT", "/api/v1/plans"}, {"PUT", "/api/v1/plans/active"},
             {"PUT", "/api/v1/plans/current"}, {"PUT", "/api/v1/plans/evening"}, {"DELETE", "/api/v1/plans/evening"}}) {
        auto refused = change(server, method, target, R"({"title":"X","planId":"evening"})", remote(kDisplayToken));
        EXPECT_EQ(refused.status, 403u) << method << " " << target;
        EXPECT_EQ(refused.body, R"({"error":"forbidden","reason":"read_only_role"})");
    }
    // Without a token the caller is unknown and gets 401 even for reading; the display above is
    // known but lacks the right, hence 403.
    EXPECT_EQ(get(server.port(), "/api/v1/plans", remote()).status, 401u);
    EXPECT_EQ(change(server, "PUT", "/api/v1/plans/active", R"({"planId":"evening"})").status, 200u);
    // This also checks the silence before it. Had an unchanged or refused call been sent out, that
    // message would be read here, still with "plan-sunday-01" as active, and the comparison below
    // would fail.
    auto activated = screen.read_type("PLAN_UPDATED");
    ASSERT_TRUE(activated);
    EXPECT_EQ(json::parse(*activated)["activePlanId"], "evening");

    // The reset leaves the demo plan alone and active, and tells the screens nothing of plans.
    ASSERT_EQ(change(server, "POST", "/api/v1/test/reset", "").status, 200u);
    // The plan "evening" is gone and the active plan is back to the demo one, though it was
    // changed just before the reset.
    EXPECT_EQ(plans_of(server), R"({"activePlanId":"plan-sunday-01","plans":[)" + kDemoPlan + "]}");
    ASSERT_EQ(change(server, "DELETE", "/api/v1/plans/plan-sunday-01", "").status, 200u);
    // The same trick as above: a message sent by the reset would come first and still list the
    // demo plan. Deleting the last plan, which was also the active one, leaves null as the active
    // id.
    auto after_reset = screen.read_type("PLAN_UPDATED");
    ASSERT_TRUE(after_reset);
    EXPECT_EQ(*after_reset, R"({"activePlanId":null,"plans":[],"type":"PLAN_UPDATED"})");
    stop(server);
}

TEST(Plans, PlansSurviveARestartAndTestModeAddsNoDemoOverThem) {
    TempDir dir;
    const auto data = dir.path() / "data";
    std::string listed;
    {
        ServerProcess server(Env{}, data);
        ASSERT_TRUE(server.start()) << server.output();
        // Without test mode a new data folder starts with no plans.
        EXPECT_EQ(plans_of(server), R"({"activePlanId":null,"plans":[]})");
        // The order "b", "a" with "a" active is chosen so that neither sorting by id nor falling
        // back to the first plan could pass for a correct restore. The field "x" is one the server
        // has to carry along.
        ASSERT_EQ(change(server, "PUT", "/api/v1/plans",
                         R"({"plans":[{"id":"b","title":"B","items":[{"id":"i","slide":{"title":"S"}}]},{"id":"a","title":"A","x":{"k":1}}],"activePlanId":"a"})")
                      .status,
                  200u);
        listed = plans_of(server);
        stop(server);
    }
    // Test mode is switched on only now. On an empty folder it would add the demo plan; here the
    // saved plans must keep it out.
    ServerProcess again(Env{{"ORVANE_TEST_ENDPOINTS", "1"}}, data);
    ASSERT_TRUE(again.start()) << again.output();
    EXPECT_EQ(plans_of(again), listed);
    EXPECT_EQ(json::parse(listed)["activePlanId"], "a");
    // The missing date and items are filled in and "x" is kept. The keys start with id here,
    // unlike the alphabetical order of the list.
    EXPECT_EQ(get(again.port(), "/api/v1/plans/current").body, R"({"id":"a","title":"A","date":"","items":[],"x":{"k":1}})");
    stop(again);
}

TEST(Plans, DamagedRowsAndAFailingSave) {
    TempDir dir;
    const auto data = dir.path() / "data";
    {
        ASSERT_TRUE(infra::storage::Storage::open(data));  // the schema, as a first start leaves it
        RawDb db(data / "orvane.db");
        // Two rows cannot become plans: "broken" is not JSON and "list" is JSON but no object. The
        // other two are readable but claim the same id in their payload.
        db.exec(R"(INSERT INTO plans (id, title, date, position, payload) VALUES
                   ('broken', 'B', 'D', 0, '{oops'),
                   ('first', 'F', 'D', 1, '{"id":"same","title":"First"}'),
                   ('second', 'S', 'D', 2, '{"id":"same","title":"Second"}'),
                   ('list', 'L', 'D', 3, '[1,2]'))");
        db.exec("INSERT INTO meta (key, value) VALUES ('active_plan_id', 'gone')");
        // The trigger comes after the rows because it stops every later insert into plans. Its
        // message is what the failed save has to report.
        db.exec("CREATE TRIGGER frozen BEFORE INSERT ON plans BEGIN SELECT RAISE(ABORT, 'plans are frozen'); END");
    }
    ServerProcess server(Env{}, data);
    ASSERT_TRUE(server.start()) << server.output();
    auto plans = json::parse(plans_of(server));
    ASSERT_EQ(plans["plans"].size(), 2u);
    // The id comes from the payload, not from the row, which is called "first".
    EXPECT_EQ(plans["plans"][0]["id"], "same");
    // The second plan claiming "same" is kept under a newly made id, so only its form can be
    // checked.
    EXPECT_TRUE(has_shape(plans["plans"][1]["id"].get<std::string>(), "plan-ffffffff-ffff-4fff-ffff-ffffffffffff"));
    EXPECT_EQ(plans["activePlanId"], "same") << "a stale active id falls back to the first plan";
    EXPECT_NE(server.output().find("\"broken\" could not be read"), std::string::npos) << server.output();

    auto refused = change(server, "POST", "/api/v1/plans", R"({"id":"new","title":"New"})");
    EXPECT_EQ(refused.status, 500u);
    // The database's own message reaches both the answer and the log.
    EXPECT_EQ(refused.body, R"({"error":"plan_save_failed","message":"plans are frozen"})");
    EXPECT_NE(server.output().find("plans could not be saved: plans are frozen"), std::string::npos) << server.output();

    RawDb(data / "orvane.db").exec("DROP TRIGGER frozen");
    // The plan "new" was not saved, yet it can be made active: it stayed in the server's memory.
    // This change then saves it along with the rest.
    EXPECT_EQ(change(server, "PUT", "/api/v1/plans/active", R"({"planId":"new"})").status, 200u);
    // Three plans (the two readable ones and "new") and the two unreadable rows make five.
    EXPECT_EQ(RawDb(data / "orvane.db").rows("SELECT id FROM plans ORDER BY position").size(), 5u);
    stop(server);

    ServerProcess again(Env{}, data);
    ASSERT_TRUE(again.start()) << again.output();
    auto after = json::parse(plans_of(again));
    EXPECT_EQ(after["activePlanId"], "new");
    EXPECT_EQ(after["plans"].size(), 3u);
    // The three plans take positions 0 to 2, so the unreadable rows now follow from 3 on. "broken"
    // was at 0 before the save.
    EXPECT_EQ(RawDb(data / "orvane.db").rows("SELECT id, payload FROM plans WHERE position >= 3 ORDER BY position"),
              (std::vector<std::string>{"broken|{oops", "list|[1,2]"}))
        << "the rows this server could not read are still there, as they were";
    stop(again);
}

}  // namespace
}  // namespace orvane::test
