/*
 * Sends requests to the plan routes through a `PlansRig` and compares status and body text
 * exactly. A change is then traced to its three effects: messages for the screens, a revision bump
 * and rows in the store. Reading the messages empties them and the revision is a plain counter, so
 * a test that checks for silence first drains the one and zeroes the other, as `two_plans` does.
 * Refusal tests end in `expect_untouched`, which fails if a rejected request left a trace.
 */
#include <gtest/gtest.h>

#include "host/http/json_body.hpp"
#include "host/plans/plans_rig.hpp"
#include "support/e2e_calls.hpp"

namespace orvane::host {
namespace {

using http::Json;

// The defaulted equality covers both fields, so one EXPECT_EQ checks status and body together.
// Bodies are compared as text, which makes key order and number formatting part of what is tested.
struct Answer {
    unsigned status;
    std::string body;
    bool operator==(const Answer&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print both sides of a failed
// comparison.
std::ostream& operator<<(std::ostream& os, const Answer& a) { return os << a.status << " " << a.body; }

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own rig and an
// empty book.
class PlansRoutes : public ::testing::Test {
protected:
    test::PlansRig rig;

    // Keeps only status and body. The content type defaults to JSON because the plan routes answer
    // 415 to a body sent as text/plain.
    Answer call(const std::string& method, const std::string& target, const std::string& body = "",
                const char* content_type = "application/json") {
        auto res = rig.request(method, target, body, content_type);
        return {res.status, res.body};
    }
    // Two plans, "a" active, and no message or bump left over from setting them up.
    void two_plans() {
        // The body names no active plan, so the first one listed, "a", becomes active. A failing
        // ASSERT_EQ leaves only this helper, not the test that called it.
        ASSERT_EQ(call("PUT", "/api/v1/plans", R"({"plans":[{"id":"a","title":"A"},{"id":"b","title":"B"}]})").status, 200u);
        rig.messages();
        rig.revision->value = 0;
    }
    // The plans, the screens and the store are as `two_plans` left them.
    void expect_untouched(const std::string& what) {
        // Comparing the whole listing as text covers the active id, the order of the plans and
        // every field at once.
        EXPECT_EQ(call("GET", "/api/v1/plans").body,
                  R"({"activePlanId":"a","plans":[{"date":"","id":"a","items":[],"title":"A"},{"date":"","id":"b","items":[],"title":"B"}]})")
            << what;
        // This read also drains the messages. Together with the revision check it holds only if
        // the caller cleared both after its last successful change.
        EXPECT_EQ(rig.messages(), std::vector<std::string>{}) << what;
        EXPECT_EQ(rig.revision->value, 0u) << what;
        EXPECT_EQ(rig.table().size(), 2u) << what;
    }
};

// The current-plan route writes id, title, date, items in this order, while the other plan routes
// sort their keys. The two forms cannot share one expected string.
const char* kEmptyPlan = R"({"id":"","title":"","date":"","items":[]})";

TEST_F(PlansRoutes, AnEmptyBook) {
    EXPECT_EQ(call("GET", "/api/v1/plans"), (Answer{200, R"({"activePlanId":null,"plans":[]})"}));
    // Having no plan is not an error here: the answer is 200 with a blank plan, not 404.
    EXPECT_EQ(call("GET", "/api/v1/plans/current"), (Answer{200, kEmptyPlan}));
    EXPECT_EQ(call("GET", "/api/v1/history"), (Answer{200, "[]"})) << "the history routes come with this router";
}

TEST_F(PlansRoutes, CreatedPlansGetFreshIdsWhenTheyBringNone) {
    // Each fragment is spliced in after the title, so `,"id":5` gives `{"title":"Only","id":5}`. A
    // missing, null, non-string or blank id all count as no id, and a generated one takes its
    // place.
    for (const char* id : {"", R"(,"id":null)", R"(,"id":5)", R"(,"id":"")", R"(,"id":" \t")", R"(,"id":{"x":1})"}) {
        auto res = rig.request("POST", "/api/v1/plans", std::string(R"({"title":"Only")") + id + "}");
        // All six posts go to the same book and a repeated id is answered with 409, so six 201
        // answers also show that the generated ids differ.
        EXPECT_EQ(res.status, 201u) << id;
        auto body = Json::parse(res.body);
        EXPECT_TRUE(test::has_shape(body["id"].get<std::string>(), "plan-ffffffff-ffff-4fff-ffff-ffffffffffff")) << res.body;
        EXPECT_EQ(test::written_keys(res.body), (std::vector<std::string>{"date", "id", "items", "title"}));
        EXPECT_EQ(body["date"], "");
        EXPECT_EQ(body["items"], Json::array());
    }
    // The first plan created in an empty book becomes active, and the five created after it do not
    // take over.
    auto first = Json::parse(call("GET", "/api/v1/plans").body)["plans"][0]["id"].get<std::string>();
    EXPECT_EQ(Json::parse(call("GET", "/api/v1/plans").body)["activePlanId"], first);
    // An id that is not blank is stored as sent, outer spaces included, and it is that exact text
    // which collides in the next request.
    EXPECT_EQ(call("POST", "/api/v1/plans", R"({"id":" kept ","title":"K"})"),
              (Answer{201, R"({"date":"","id":" kept ","items":[],"title":"K"})"}));
    EXPECT_EQ(call("POST", "/api/v1/plans", R"({"id":" kept ","title":"Again"})"),
              (Answer{409, R"({"error":"plan_already_exists"})"}));
}

TEST_F(PlansRoutes, PlanBodiesThatAreRefused) {
    two_plans();
    const Answer invalid{400, R"({"error":"invalid_plan_structure"})"};
    // U+3000, the ideographic space, counts as blank in a title just as an ASCII space does.
    // Leaving out "items" or "date" is allowed, but giving either the wrong type is not, and the
    // check goes down to single slides.
    const std::vector<std::string> bodies = {
        R"({"date":"2025-01-01"})", R"({"title":""})", R"({"title":" \u3000"})", R"({"title":5})", R"({"title":null})",
        "[]", "5", R"("text")", "null", R"({"title":"T","items":null})", R"({"title":"T","items":[{"slides":[1]}]})",
        R"({"title":"T","date":7})",
    };
    for (const char* route : {"POST /api/v1/plans", "PUT /api/v1/plans/current", "PUT /api/v1/plans/b"}) {
        // The second constructor argument is a length: for "POST /api/v1/plans" the space is at
        // index 4, so the method is the first 4 characters and the target starts at index 5.
        std::string method(route, std::string_view(route).find(' '));
        std::string target(std::string_view(route).substr(method.size() + 1));
        for (const auto& body : bodies) EXPECT_EQ(call(method, target, body), invalid) << route << " " << body;
        // This body would be accepted as JSON, so only the content type can be the reason for the
        // 415.
        EXPECT_EQ(call(method, target, R"({"title":"T"})", "text/plain"),
                  (Answer{415, "Expected request with `Content-Type: application/json`"}))
            << route;
        // JSON that does not parse gets a plain text message instead of the error object. Only its
        // beginning is compared, since the rest depends on the parser.
        auto broken = call(method, target, R"({"title":)");
        EXPECT_EQ(broken.status, 400u) << route;
        EXPECT_TRUE(broken.body.starts_with("Failed to parse the request body as JSON: ")) << broken.body;
        EXPECT_EQ(call(method, target, "").status, 400u) << route;
    }
    expect_untouched("after refused plan bodies");
}

TEST_F(PlansRoutes, PathIds) {
    two_plans();
    // The path wins over the body's id; the plan named in the body is left alone.
    EXPECT_EQ(call("PUT", "/api/v1/plans/a", R"({"id":"b","title":"A2","extra":1})"),
              (Answer{200, R"({"date":"","extra":1,"id":"a","items":[],"title":"A2"})"}));
    // Index 1 is plan "b", the one the request body named.
    EXPECT_EQ(Json::parse(call("GET", "/api/v1/plans").body)["plans"][1]["title"], "B");
    rig.messages();
    rig.revision->value = 0;
    // A PUT replaces the whole plan: "extra" is gone after this body, which leaves it out. That
    // brings "a" back to the state `expect_untouched` compares with, and the drain and reset after
    // it hide the restoring change itself.
    EXPECT_EQ(call("PUT", "/api/v1/plans/a", R"({"title":"A"})").status, 200u);
    rig.messages();
    rig.revision->value = 0;

    const Answer not_found{404, R"({"error":"plan_not_found"})"};
    EXPECT_EQ(call("PUT", "/api/v1/plans/zz", R"({"title":"Z"})"), not_found);
    // The body is checked before the plan is looked up, so an unknown id with a blank title gives
    // 400 and not 404.
    EXPECT_EQ(call("PUT", "/api/v1/plans/zz", R"({"title":" "})"), (Answer{400, R"({"error":"invalid_plan_structure"})"}));
    // The decoded id is compared exactly: "%20a" means " a", which is not "a", and "A" differs by
    // case. Nothing is trimmed, and a blank id is merely one that no plan has.
    for (const char* blank_or_trimmed : {"%20", "%20a", "a%20", "A", "%09"}) {
        EXPECT_EQ(call("PUT", std::string("/api/v1/plans/") + blank_or_trimmed, R"({"title":"X"})"), not_found)
            << blank_or_trimmed;
        EXPECT_EQ(call("DELETE", std::string("/api/v1/plans/") + blank_or_trimmed), not_found) << blank_or_trimmed;
    }
    // An escape that does not decode is refused before the body is looked at.
    for (const char* broken : {"%FF", "%zz", "a%2", "%C3%28"}) {
        // The content type is wrong as well, so a 400 that starts with "Invalid URL" shows that
        // the path is judged before the 415 check too.
        auto res = call("PUT", std::string("/api/v1/plans/") + broken, "not json", "text/plain");
        EXPECT_EQ(res.status, 400u) << broken;
        EXPECT_TRUE(res.body.starts_with("Invalid URL")) << res.body;
        EXPECT_EQ(call("DELETE", std::string("/api/v1/plans/") + broken).status, 400u) << broken;
    }
    expect_untouched("after refused path ids");

    EXPECT_EQ(call("DELETE", "/api/v1/plans/a%2Fx"), not_found) << "an escaped slash is part of the id";
    // "%61" decodes to "a", the active plan. Once it is deleted the remaining plan "b" becomes
    // active, which the last line checks.
    EXPECT_EQ(call("DELETE", "/api/v1/plans/%61"), (Answer{200, R"({"id":"a","success":true})"}));
    EXPECT_EQ(call("DELETE", "/api/v1/plans/a"), not_found);
    EXPECT_EQ(Json::parse(call("GET", "/api/v1/plans").body)["activePlanId"], "b");
}

TEST_F(PlansRoutes, TheCurrentPlan) {
    two_plans();
    // Without an id, a PUT to the current plan does not overwrite the active one: it adds a third
    // plan and makes that active.
    auto added = Json::parse(call("PUT", "/api/v1/plans/current", R"({"title":"New"})").body);
    EXPECT_TRUE(added["id"].get<std::string>().starts_with("plan-"));
    auto listed = Json::parse(call("GET", "/api/v1/plans").body);
    EXPECT_EQ(listed["activePlanId"], added["id"]);
    EXPECT_EQ(listed["plans"].size(), 3u);

    // With the id of an existing plan, that plan is replaced and also becomes active, although the
    // plan added above was active until now.
    EXPECT_EQ(call("PUT", "/api/v1/plans/current", R"({"id":"b","title":"B2"})"),
              (Answer{200, R"({"date":"","id":"b","items":[],"title":"B2"})"}));
    EXPECT_EQ(call("GET", "/api/v1/plans/current"), (Answer{200, R"({"id":"b","title":"B2","date":"","items":[]})"}));
    EXPECT_EQ(Json::parse(call("GET", "/api/v1/plans").body)["plans"][1]["title"], "B2") << "replaced in place";
}

TEST_F(PlansRoutes, ExtraKeysAndSlidesSurviveEveryRoute) {
    // The keys are deliberately out of order, and unknown ones sit at plan, item and slide level,
    // so losing or misplacing one at any level changes the text.
    const std::string plan =
        R"({"zebra":{"y":1,"x":[true]},"id":"p","title":"T","date":"d","Alpha":null,)"
        R"("items":[{"id":"i","title":"I","module":"songs","pos":3,"slides":[{"id":"s","title":"S","text":"t","tone":"c"}]},)"
        R"({"id":"j","title":"J","module":"text","slide":{"title":"Single","planItemId":"own"}}]})";
    // Keys are sorted by character code, which puts "Alpha" before "date". An entry of "slides" is
    // filled up with a default background and a null meta, while the single "slide" of an item
    // keeps just the keys it came with.
    const std::string sorted =
        R"({"Alpha":null,"date":"d","id":"p","items":[{"id":"i","module":"songs","pos":3,"slides":[{"background":{"type":"color","value":"#000000"},"id":"s","meta":null,"text":"t","title":"S","tone":"c"}],"title":"I"},)"
        R"({"id":"j","module":"text","slide":{"planItemId":"own","title":"Single"},"title":"J"}],"title":"T","zebra":{"x":[true],"y":1}})";
    EXPECT_EQ(call("POST", "/api/v1/plans", plan), (Answer{201, sorted}));
    EXPECT_EQ(call("GET", "/api/v1/plans").body, R"({"activePlanId":"p","plans":[)" + sorted + "]}");
    // Here the known keys come first in a fixed order and the extra ones follow sorted: "tone"
    // after "meta", "pos" after "slides", "Alpha" and "zebra" after "items".
    EXPECT_EQ(call("GET", "/api/v1/plans/current").body,
              R"({"id":"p","title":"T","date":"d","items":[{"id":"i","title":"I","module":"songs","slides":[{"id":"s","title":"S","text":"t","background":{"type":"color","value":"#000000"},"meta":null,"tone":"c"}],"pos":3},)"
              R"({"id":"j","title":"J","module":"text","slide":{"planItemId":"own","title":"Single"}}],"Alpha":null,"zebra":{"x":[true],"y":1}})");
    // Exactly one message is expected, so the two GET requests in between must not have sent any.
    EXPECT_EQ(rig.messages(), std::vector<std::string>{R"({"activePlanId":"p","plans":[)" + sorted + R"(],"type":"PLAN_UPDATED"})"});
    EXPECT_EQ(call("PUT", "/api/v1/plans/p", plan), (Answer{200, sorted}));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{}) << "the same plan again is no change";

    // A free-value body keeps the last of a repeated key, "id" included.
    EXPECT_EQ(call("POST", "/api/v1/plans", R"({"id":"x","title":"first","id":"y","title":"Second","k":1,"k":2})"),
              (Answer{201, R"({"date":"","id":"y","items":[],"k":2,"title":"Second"})"}));
}

TEST_F(PlansRoutes, ChoosingTheActivePlan) {
    two_plans();
    struct Case {
        const char* body;
        Answer answer;
    };
    const Answer not_found{404, R"({"error":"plan_not_found"})"};
    // A null or missing "planId" falls back to "fallbackId", also spelled "id"; an empty string is
    // a given value and does not fall back. The two-element array holds the same fields by
    // position, and repeated unknown keys are ignored. The cases share one book, so the active
    // plan goes b, a, b, a, b and the refused ones leave it at "b".
    const std::vector<Case> cases = {
        {R"({"planId":"b","fallbackId":"a"})", {200, R"({"activePlanId":"b","success":true})"}},
        {R"({"planId":null,"id":"a"})", {200, R"({"activePlanId":"a","success":true})"}},
        {R"({"fallbackId":"b","other":1,"other":2})", {200, R"({"activePlanId":"b","success":true})"}},
        {R"(["a",null])", {200, R"({"activePlanId":"a","success":true})"}},
        {R"([null,"b"])", {200, R"({"activePlanId":"b","success":true})"}},
        {R"({"planId":"","fallbackId":"a"})", not_found},
        {"{}", not_found},
        {R"({"planId":" a"})", not_found},
    };
    for (const auto& c : cases) EXPECT_EQ(call("PUT", "/api/v1/plans/active", c.body), c.answer) << c.body;

    // "fallbackId" and "id" are one field, so sending both is a duplicate, and so is repeating a
    // key with the same value. These bodies fail as a type and get 422, unlike a well-formed
    // choice of a plan that does not exist, which gets 404.
    const std::vector<const char*> unfit = {
        R"({"fallbackId":"a","id":"b"})", R"({"planId":"a","planId":"b"})", R"({"id":"a","id":"a"})",
        R"({"planId":5})", R"(["a"])", R"(["a","b","c"])", R"("a")", R"({"id":false})",
    };
    rig.messages();
    for (const char* body : unfit) {
        auto res = call("PUT", "/api/v1/plans/active", body);
        EXPECT_EQ(res.status, 422u) << body;
        EXPECT_TRUE(res.body.starts_with("Failed to deserialize the JSON body into the target type: ")) << res.body;
    }
    // "b" is still active from the last successful case above, so this answers with success but
    // must send nothing.
    EXPECT_EQ(call("PUT", "/api/v1/plans/active", R"({"planId":"b"})"), (Answer{200, R"({"activePlanId":"b","success":true})"}));
    EXPECT_EQ(rig.messages(), std::vector<std::string>{}) << "the active plan again is no change";
}

TEST_F(PlansRoutes, ReplacingEveryPlan) {
    two_plans();
    // Known keys may not repeat at any depth, down to a slide's title, and the array form may not
    // have a third element. An explicit null for "plans" is refused although leaving the key out
    // is accepted below.
    const std::vector<const char*> unfit = {
        R"({"plans":[{"id":5,"title":"T"}]})", R"({"plans":null})", R"({"plans":{}})", R"({"activePlanId":3})",
        R"({"plans":[{"id":"x","id":"y","title":"T"}]})", R"({"plans":[],"plans":[]})",
        R"({"plans":[{"title":"T","items":[{"slides":[{"title":"a","title":"b"}]}]}]})", R"([[],null,1])", R"(true)",
    };
    for (const char* body : unfit) {
        auto res = call("PUT", "/api/v1/plans", body);
        EXPECT_EQ(res.status, 422u) << body;
        EXPECT_TRUE(res.body.starts_with("Failed to deserialize the JSON body into the target type: ")) << res.body;
    }
    // This body has the right types but a blank title, so it gets the plan error with 400 instead
    // of the 422 above.
    EXPECT_EQ(call("PUT", "/api/v1/plans", R"({"plans":[{"id":"x","title":" "}]})"),
              (Answer{400, R"({"error":"invalid_plan_structure"})"}));
    expect_untouched("after refused replacements");

    // Of four plans two remain: the one without an id is dropped, and the second "x" loses to the
    // first, so the title stays "X". The repeated unknown key "note" keeps its last value, 2.
    EXPECT_EQ(call("PUT", "/api/v1/plans", R"({"plans":[{"id":"x","title":"X","note":1,"note":2},{"title":"no id"},{"id":"x","title":"dup"},{"id":"y","title":"Y"}],"activePlanId":"y"})"),
              (Answer{200, R"({"success":true})"}));
    EXPECT_EQ(call("GET", "/api/v1/plans").body,
              R"({"activePlanId":"y","plans":[{"date":"","id":"x","items":[],"note":2,"title":"X"},{"date":"","id":"y","items":[],"title":"Y"}]})");
    // The outer array is the positional form of the body, and its first element is the list of
    // plans. No active id is given, so the first plan, "z", becomes active.
    EXPECT_EQ(call("PUT", "/api/v1/plans", R"([[{"id":"z","title":"Z"}]])"), (Answer{200, R"({"success":true})"}));
    EXPECT_EQ(Json::parse(call("GET", "/api/v1/plans").body)["activePlanId"], "z");
    // An empty object means no plans at all: it clears the book and the stored rows.
    EXPECT_EQ(call("PUT", "/api/v1/plans", "{}"), (Answer{200, R"({"success":true})"}));
    EXPECT_EQ(call("GET", "/api/v1/plans"), (Answer{200, R"({"activePlanId":null,"plans":[]})"}));
    EXPECT_TRUE(rig.table().empty());
}

TEST_F(PlansRoutes, MethodsThatAreNotServed) {
    // 405 means that the path exists but not with this method. DELETE on "current" shows that the
    // fixed segment wins over the id pattern: taken as an id, it would reach the delete route and
    // answer 404.
    for (const auto& [method, target] : std::vector<std::pair<const char*, const char*>>{
             {"DELETE", "/api/v1/plans/current"}, {"GET", "/api/v1/plans/a"}, {"POST", "/api/v1/plans/active"},
             {"GET", "/api/v1/plans/active"}, {"DELETE", "/api/v1/plans"}, {"PATCH", "/api/v1/plans/a"},
             {"POST", "/api/v1/plans/current"}, {"PUT", "/api/v1/history"}}) {
        EXPECT_EQ(rig.request(method, target).status, 405u) << method << " " << target;
    }
}

TEST_F(PlansRoutes, AChangeReachesTheScreensAndTheStore) {
    EXPECT_EQ(call("POST", "/api/v1/plans", R"({"id":"a","title":"A"})").status, 201u);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{
                                  R"({"activePlanId":"a","plans":[{"date":"","id":"a","items":[],"title":"A"}],"type":"PLAN_UPDATED"})"});
    EXPECT_EQ(rig.revision->value, 1u);
    // A row reads as the id, a bar and the plan's JSON with sorted keys, the same text the routes
    // answer with.
    EXPECT_EQ(rig.table(), std::vector<std::string>{R"(a|{"date":"","id":"a","items":[],"title":"A"})"});
    EXPECT_EQ(call("DELETE", "/api/v1/plans/a").status, 200u);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{R"({"activePlanId":null,"plans":[],"type":"PLAN_UPDATED"})"});
}

TEST_F(PlansRoutes, AFailedSaveIsAnsweredUntilASaveSucceeds) {
    two_plans();
    // The trigger aborts every insert into the plans table, and its text must come back as
    // "message" in the answer.
    rig.raw().exec("CREATE TRIGGER frozen BEFORE INSERT ON plans BEGIN SELECT RAISE(ABORT, 'plans are frozen'); END");
    const Answer failed{500, R"({"error":"plan_save_failed","message":"plans are frozen"})"};
    EXPECT_EQ(call("POST", "/api/v1/plans", R"({"id":"c","title":"C"})"), failed);
    // The change stands in the book and on the screens, and the revision moved.
    EXPECT_EQ(Json::parse(call("GET", "/api/v1/plans").body)["plans"].size(), 3u);
    // This also drains the message, so the last check of the test sees only what the retries send.
    EXPECT_EQ(rig.messages().size(), 1u);
    EXPECT_EQ(rig.revision->value, 1u);
    // A retry that finds nothing to change still has to save.
    EXPECT_EQ(call("PUT", "/api/v1/plans/active", R"({"planId":"a"})"), failed);
    // The conflict is found in the book, where "c" already stands, and is answered ahead of the
    // failing save.
    EXPECT_EQ(call("POST", "/api/v1/plans", R"({"id":"c","title":"C"})"), (Answer{409, R"({"error":"plan_already_exists"})"}));
    // The store keeps the two rows from before the trigger while the book holds three plans.
    EXPECT_EQ(rig.table().size(), 2u);

    rig.raw().exec("DROP TRIGGER frozen");
    // The same request now succeeds and writes the pending plan too, giving three rows. The
    // screens already have that change, so no message goes out.
    EXPECT_EQ(call("PUT", "/api/v1/plans/active", R"({"planId":"a"})"), (Answer{200, R"({"activePlanId":"a","success":true})"}));
    EXPECT_EQ(rig.table().size(), 3u);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvane::host
