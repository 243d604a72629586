/*
 * Covers the live control route, the live state route and the lower-third page from request to
 * answer. Tests post an action, then compare the answer, the state read back, and the events,
 * saves or history left in the fakes. The control answer has its keys sorted while the state read
 * keeps a declared order, so the same state is spelled in two ways here. Each test gets its own
 * rig, but the cases within a test share it and build on one another's state.
 */
#include <gtest/gtest.h>

#include "host/dto/live_state.hpp"
#include "host/http/json_body.hpp"
#include "host/live/live_rig.hpp"

namespace orvane::host {
namespace {

// The state before any action, also used to prove that refused requests changed nothing. It has no
// currentSlide or appearanceConfig key, so either one appearing would break the comparison.
constexpr const char* kFresh =
    R"({"mode":"clear","slide":null,"nextSlide":null,"isLive":false,"isBlackout":false,"isClearText":true})";

class LiveRoutesTest : public ::testing::Test {
protected:
    test::LiveRig rig;
};

TEST_F(LiveRoutesTest, AFreshStateIsAnsweredInDeclaredOrder) {
    auto res = rig.request("GET", "/api/v1/live");
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.headers.get("Content-Type"), std::optional<std::string>("application/json"));
    EXPECT_EQ(res.body, kFresh);
}

TEST_F(LiveRoutesTest, ShowAnswersTheSortedLiveStateAndGetKeepsDeclaredOrder) {
    // The action is sent in capitals and still works, and the title beside the slide has no
    // effect. Fields the slide lacks, such as text, background and meta, come back filled with
    // defaults.
    auto res = rig.post("/api/v1/control/live",
                        R"({"action":"SHOW","title":"ignored","slide":{"title":"Hello","id":"s1","zeta":1,"alpha":[2]}})");
    EXPECT_EQ(res.status, 200u);
    const std::string slide =
        R"({"alpha":[2],"background":{"type":"color","value":"#000000"},"id":"s1","meta":null,"text":"","title":"Hello","zeta":1})";
    EXPECT_EQ(res.body, R"({"liveState":{"currentSlide":)" + slide +
                            R"(,"isBlackout":false,"isClearText":false,"isLive":true,"mode":"live","nextSlide":null,"slide":)" +
                            slide + R"(},"success":true})");

    // Known fields come first in their declared order, then the unknown ones sorted by name: zeta
    // was sent before alpha but follows it here.
    const std::string ordered =
        R"({"id":"s1","title":"Hello","text":"","background":{"type":"color","value":"#000000"},"meta":null,"alpha":[2],"zeta":1})";
    EXPECT_EQ(rig.live_state(), R"({"mode":"live","slide":)" + ordered + R"(,"currentSlide":)" + ordered +
                                    R"(,"nextSlide":null,"isLive":true,"isBlackout":false,"isClearText":false})");
    EXPECT_EQ(rig.base.events->events.size(), 1u);
}

TEST_F(LiveRoutesTest, HideClearAndBlackoutChangeTheModeAndFlags) {
    rig.post("/api/v1/control/live", R"({"action":"show","slide":{"id":"s1"}})");
    struct Case {
        const char* action;
        const char* flags;  // the sorted flags and mode of the answer
    };
    // The order of the cases matters, as each starts from the state the last one left. Hiding
    // leaves isClearText false, clearing sets it, and it is still true under blackout only because
    // clear ran just before.
    const std::vector<Case> cases = {
        {"hide", R"("isBlackout":false,"isClearText":false,"isLive":false,"mode":"clear")"},
        {"clear", R"("isBlackout":false,"isClearText":true,"isLive":false,"mode":"clear")"},
        {"blackout", R"("isBlackout":true,"isClearText":true,"isLive":false,"mode":"blackout")"},
    };
    for (const auto& c : cases) {
        auto res = rig.post("/api/v1/control/live", std::string(R"({"action":")") + c.action + R"("})");
        EXPECT_EQ(res.status, 200u) << c.action;
        EXPECT_NE(res.body.find(c.flags), std::string::npos) << c.action << ": " << res.body;
        // Sorted keys put background first in a slide, so this text is found only when the slide
        // is an object and not null.
        EXPECT_NE(res.body.find(R"("slide":{"background")"), std::string::npos) << "the slide stays: " << c.action;
        EXPECT_TRUE(res.body.ends_with(R"(},"success":true})")) << c.action;
    }
}

TEST_F(LiveRoutesTest, ShowWithoutSlideKeepsTheSessionButStoresTheAppearance) {
    auto plain = rig.post("/api/v1/control/live", R"({"action":"show"})");
    EXPECT_EQ(plain.status, 200u);
    EXPECT_EQ(rig.live_state(), kFresh);
    EXPECT_EQ(rig.base.events->events.size(), 1u);  // published and saved again all the same
    // The save count matches the single event, though the state reads the same as before.
    EXPECT_EQ(rig.base.live_state->saves, 1);

    auto config = rig.post("/api/v1/control/live", R"({"action":"show","appearanceConfig":{"mode":"global","a":1}})");
    // Sorting puts appearanceConfig at the front of this answer, whereas the state read below puts
    // it last. Its own keys are sorted in both: "mode" was sent before "a".
    EXPECT_TRUE(config.body.starts_with(R"({"liveState":{"appearanceConfig":{"a":1,"mode":"global"},)")) << config.body;
    EXPECT_TRUE(rig.live_state().ends_with(R"("isClearText":true,"appearanceConfig":{"a":1,"mode":"global"}})"));
}

TEST_F(LiveRoutesTest, RefusedBodiesChangeNothing) {
    const std::string unfit = "Failed to deserialize the JSON body into the target type: ";
    struct Case {
        const char* name;
        std::string body;
        const char* content_type;
        unsigned status;
        std::string text;  // the whole answer, or its beginning for parse errors
    };
    // A wrong or absent media type gives 415 whatever the body holds, text that isn't JSON gives
    // 400, and JSON of the wrong shape gives 422. A null action counts as a missing one. The array
    // form needs all three elements, so ["show", null] is refused for its length of 2.
    const std::vector<Case> cases = {
        {"no JSON media type", R"({"action":"hide"})", "text/plain", 415,
         "Expected request with `Content-Type: application/json`"},
        {"no content type", R"({"action":"hide"})", nullptr, 415, "Expected request with `Content-Type: application/json`"},
        {"empty body", "", "application/json", 400, "Failed to parse the request body as JSON: "},
        {"broken JSON", "{\"action\":", "application/json", 400, "Failed to parse the request body as JSON: "},
        {"missing action", R"({"slide":{"id":"a"}})", "application/json", 422, unfit + "missing field `action`"},
        {"null action", R"({"action":null})", "application/json", 422, unfit + "missing field `action`"},
        {"action not text", R"({"action":5})", "application/json", 422, unfit + "action: invalid type, expected a string"},
        {"slide title not text", R"({"action":"show","slide":{"title":5}})", "application/json", 422,
         unfit + "slide: title: invalid type: a number, expected a string"},
        {"slide not an object", R"({"action":"show","slide":"s"})", "application/json", 422,
         unfit + "slide: invalid type: a string, expected struct SlideContent"},
        {"duplicate key", R"({"action":"show","action":"hide"})", "application/json", 422,
         unfit + "duplicate key in object"},
        {"short array", R"(["show", null])", "application/json", 422,
         unfit + "invalid length 2, expected struct ControlLiveRequest with 3 elements"},
        {"a number", "5", "application/json", 422, unfit + "invalid type, expected struct ControlLiveRequest"},
    };
    for (const auto& c : cases) {
        auto res = rig.request("POST", "/api/v1/control/live", c.body, c.content_type);
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_TRUE(res.body.starts_with(c.text)) << c.name << ": " << res.body;
        // For 400 the table holds just the opening words, since the parser's own detail follows
        // them; the other answers must match in full.
        if (c.status != 400) EXPECT_EQ(res.body, c.text) << c.name;
        EXPECT_EQ(res.headers.get("Content-Type"), std::optional<std::string>("text/plain; charset=utf-8")) << c.name;
    }
    EXPECT_EQ(rig.live_state(), kFresh);
    // Events pile up over the cases, so an action that slipped through would still show here even
    // if a later one had restored the state.
    EXPECT_TRUE(rig.base.events->events.empty());
}

TEST_F(LiveRoutesTest, TheArrayFormGivesTheThreeValuesByPosition) {
    // The last value may be null but not left out: two elements are refused with 422.
    auto res = rig.post("/api/v1/control/live", R"(["show", {"id":"a"}, null])");
    EXPECT_EQ(res.status, 200u);
    EXPECT_NE(rig.live_state().find(R"("mode":"live","slide":{"id":"a")"), std::string::npos);
}

TEST_F(LiveRoutesTest, ActionsAreLowerCasedAndUnknownOnesEchoed) {
    struct Case {
        const char* action;
        unsigned status;
        std::string body;
    };
    // Spaces are not trimmed, so " next" is unknown. Lower-casing reaches beyond ASCII and depends
    // on position: the capital sigma ending the Greek word turns into the final form. "Next" and
    // "PREV" are recognised, and fail only because the plan has no slides.
    const std::vector<Case> cases = {
        {" next", 400, R"({"action":" next","error":"unsupported_action"})"},
        {"ПОКАЗ", 400, R"({"action":"показ","error":"unsupported_action"})"},
        {"ΟΔΟΣ", 400, R"({"action":"οδος","error":"unsupported_action"})"},
        {"Next", 400, R"({"error":"no_slides","message":"The current plan has no slides"})"},
        {"PREV", 400, R"({"error":"no_slides","message":"The current plan has no slides"})"},
    };
    for (const auto& c : cases) {
        auto res = rig.post("/api/v1/control/live", std::string(R"({"action":")") + c.action + R"("})");
        EXPECT_EQ(res.status, c.status) << c.action;
        EXPECT_EQ(res.body, c.body) << c.action;
    }
    EXPECT_EQ(rig.live_state(), kFresh);
}

TEST_F(LiveRoutesTest, TheBoardOnAirRefusesEveryAction) {
    rig.board->on_air = true;
    // "whatever" would otherwise be answered with 400, so its 409 shows that the board is checked
    // before the action is.
    for (const char* action : {"show", "hide", "whatever"}) {
        auto res = rig.post("/api/v1/control/live", std::string(R"({"action":")") + action + R"("})");
        EXPECT_EQ(res.status, 409u) << action;
        EXPECT_EQ(res.body,
                  R"({"error":"board_on_air","message":"The board is on air — turn it off to control the live screen"})");
    }
    EXPECT_TRUE(rig.base.events->events.empty());
}

TEST_F(LiveRoutesTest, ShowingTheSameSlideAgainIsRecordedOnce) {
    for (const char* id : {"a", "a", "b"})
        rig.post("/api/v1/control/live", std::string(R"({"action":"show","slide":{"id":")") + id + R"("}})");
    // Up to 10 entries are asked for, so a size of 2 means the second "a" added none and was not
    // merely cut off.
    auto history = rig.live->history(10);
    ASSERT_EQ(history.size(), 2u);
    // The newest entry comes first. It holds the completed slide in declared order, not the short
    // text that was posted.
    EXPECT_EQ(history[0].slide, R"({"id":"b","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null})");
}

// GET /api/v1/live answers from a cached body: after every change it must give what a fresh
// snapshot gives, never the body of an earlier state.
TEST_F(LiveRoutesTest, TheLiveStateAnswerFollowsEveryChange) {
    // Builds the expected body straight from the service, without going through the route and its
    // cached body.
    auto fresh = [&] { return http::json_response(200, dto::live_state_json(rig.live->snapshot())).body; };
    EXPECT_EQ(rig.live_state(), kFresh);
    // Each body must alter the state its predecessor left, because the loop expects the answer to
    // differ every time. Repeating a body or swapping in one without effect would fail that check.
    const std::vector<const char*> bodies = {
        R"({"action":"show","slide":{"id":"a","title":"A"}})",
        R"({"action":"show","slide":{"id":"b","title":"B"}})",
        R"({"action":"show","appearanceConfig":{"theme":"dark"}})",
        R"({"action":"blackout"})",
        R"({"action":"hide"})",
    };
    // This read comes before the first change, so an answer for the earlier state has already been
    // given when the loop starts.
    std::string before = rig.live_state();
    for (const char* body : bodies) {
        ASSERT_EQ(rig.post("/api/v1/control/live", body).status, 200u) << body;
        auto now = rig.live_state();
        EXPECT_NE(now, before) << body;
        EXPECT_EQ(now, fresh()) << body;
        EXPECT_EQ(rig.live_state(), now) << body << ": a second read answers the same";
        before = now;
    }
    // The reset is called on the service itself and not through a route, and the answer must
    // follow that too. Matching kFresh means the appearance set earlier is gone as well.
    rig.live->reset();
    EXPECT_EQ(rig.live_state(), kFresh);
}

TEST_F(LiveRoutesTest, TheLowerThirdPageIsFixed) {
    // The query plays no part in the answer, and no content type is needed.
    auto res = rig.request("GET", "/overlay/lower-third?x=1", "", nullptr);
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.headers.get("Content-Type"), std::optional<std::string>("text/html; charset=utf-8"));
    EXPECT_EQ(res.body,
              R"(<!DOCTYPE html><html><body style="background:transparent;"><div id="lower-third"></div></body></html>)");
    // Pins the length apart from the text, so a change to both the page and the literal above
    // still has to be made here too.
    EXPECT_EQ(res.body.size(), 101u);
}

}  // namespace
}  // namespace orvane::host
