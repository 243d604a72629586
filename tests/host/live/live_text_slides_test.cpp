/*
 * Posts bodies to the text slides route of a LiveRig and checks what it builds, what it refuses
 * and that it leaves the live state alone. A body may be an object or an array with fixed
 * positions, and the answer is a list holding one slide. Slide ids join the rig's clock and a
 * counter that moves only when a slide is built.
 */
#include <gtest/gtest.h>

#include "host/live/live_rig.hpp"

namespace orvane::host {
namespace {

// GoogleTest makes a new fixture for each test, so the id counter in the rig starts at 0 again and
// the ids expected below do not depend on test order.
class TextSlidesRouteTest : public ::testing::Test {
protected:
    test::LiveRig rig;
    http::HttpResponse post(const std::string& body) { return rig.post("/api/v1/text/slides", body); }
};

TEST_F(TextSlidesRouteTest, BuildsOneSlideWithANewIdEachTime) {
    // Pins the first part of the id: clock 1234 and counter 0 give text-1234-0.
    rig.base.clock->now = 1234;
    auto first = post(R"({"text":"Hello"})");
    EXPECT_EQ(first.status, 200u);
    EXPECT_EQ(first.body,
              R"([{"id":"text-1234-0","title":"Цитата / Объявление","text":"Hello","background":{"type":"color","value":"#000000"},"meta":null,"translationCode":"TXT","type":"text"}])");
    // The clock has not moved, so only the counter, now 1, keeps the two ids apart.
    auto second = post(R"({"text":"Hello"})");
    EXPECT_NE(second.body.find(R"("id":"text-1234-1")"), std::string::npos);
}

TEST_F(TextSlidesRouteTest, FieldsOfTheBuiltSlide) {
    struct Case {
        const char* name;
        std::string body;
        std::string expected;  // a part of the answer
    };
    // The array positions are title, subtitle, text and background, and the last may be left out.
    // Only an empty title is replaced; a single space is kept.
    const std::vector<Case> cases = {
        {"empty title gets the default", R"({"title":"","text":"x"})", R"("title":"Цитата / Объявление")"},
        {"a blank title stays", R"({"title":" ","text":"x"})", R"("title":" ","text":"x")"},
        {"empty text is accepted", R"({"text":""})", R"("text":"")"},
        {"subtitle becomes the reference", R"({"subtitle":"John 3","text":"x"})",
         R"("meta":null,"reference":"John 3","translationCode")"},
        {"empty subtitle adds no reference", R"({"subtitle":"","text":"x"})", R"("meta":null,"translationCode")"},
        {"video address", R"({"text":"x","background":"https://h/clip.MP4?t=1#a"})",
         R"("background":{"type":"video","value":"https://h/clip.MP4?t=1#a","loop":true})"},
        {"background object", R"({"text":"x","background":{"type":"image","value":"a.png","extra":1}})",
         R"("background":{"type":"image","value":"a.png"})"},
        {"null background", R"({"text":"x","background":null})", R"("background":{"type":"color","value":"#000000"})"},
        {"array form", R"(["T", null, "body"])", R"("title":"T","text":"body")"},
        {"array form with background", R"(["T", "S", "body", "#fff"])",
         R"("background":{"type":"color","value":"#fff"},"meta":null,"reference":"S")"},
    };
    for (const auto& c : cases) {
        auto res = post(c.body);
        EXPECT_EQ(res.status, 200u) << c.name;
        // Looks for a fragment because the id in the answer changes with every request.
        EXPECT_NE(res.body.find(c.expected), std::string::npos) << c.name << ": " << res.body;
    }
}

TEST_F(TextSlidesRouteTest, RefusalsAndThatNothingChanges) {
    const std::string unfit = "Failed to deserialize the JSON body into the target type: ";
    const std::string missing = R"({"error":"missing_text","message":"text is required"})";
    struct Case {
        const char* name;
        std::string body;
        unsigned status;
        std::string answer;
    };
    // A body that has the right shape but no text gets 400; one that does not fit the shape gets
    // 422. So ["T", null, null] reaches the text check, while ["T"] is refused for its length.
    const std::vector<Case> cases = {
        {"no text", R"({"title":"T"})", 400, missing},
        {"null text", R"({"text":null})", 400, missing},
        {"null text in the array form", R"(["T", null, null])", 400, missing},
        {"text as number", R"({"text":5})", 422, unfit + "text: invalid type, expected a string"},
        {"title as boolean", R"({"title":true,"text":"x"})", 422, unfit + "title: invalid type, expected a string"},
        {"short array", R"(["T"])", 422, unfit + "invalid length 1, expected struct TextSlidesBody with 4 elements"},
        {"a string", R"("x")", 422, unfit + "invalid type, expected struct TextSlidesBody"},
    };
    // Taken before the refusals and compared after a successful build as well, so it covers both.
    const auto before = rig.live_state();
    for (const auto& c : cases) {
        auto res = post(c.body);
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_EQ(res.body, c.answer) << c.name;
    }
    // This build takes counter 0, so the last request must get 1. Had the seven refusals counted,
    // it would get 8.
    post(R"({"text":"built"})");
    EXPECT_EQ(rig.live_state(), before);
    EXPECT_TRUE(rig.base.events->events.empty());
    EXPECT_TRUE(rig.base.journal->empty());
    // Refused requests did not move the counter.
    EXPECT_NE(post(R"({"text":"x"})").body.find("-1\""), std::string::npos);
}

}  // namespace
}  // namespace orvane::host
