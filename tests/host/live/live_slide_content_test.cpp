/*
 * Checks how a slide's stored JSON text is read into SlideContent and written back, and how a
 * LiveSnapshot becomes the JSON sent to screens. Payload text goes through from(), which falls
 * back on failure, or read(), which reports it, and out through to_ordered() or to_value(), which
 * differ in key order. The live state tests fill a snapshot by hand and compare serialized text,
 * so key order and number format count as part of the contract. The last tests cover the text
 * LiveStateTexts keeps between calls and the shape of history items.
 */
#include "host/dto/slide_content.hpp"

#include <gtest/gtest.h>

#include "host/dto/live_state.hpp"

namespace orvane::host::dto {
namespace {

using domain::broadcast::Slide;

// Comparing written text instead of parsed trees keeps key order in the check; a tree comparison
// would let a changed order pass.
std::string ordered(const SlideContent& c) { return raw_of(c.to_ordered()); }

TEST(SlideContent, PayloadsThatDoNotReadFallBackToTheSlideId) {
    const std::string fallback =
        R"({"id":"sid","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null})";
    // Several of these payloads carry the id x, yet the answer must hold sid. One field of the
    // wrong type, text after the object or a repeated key discards the whole payload, not just the
    // bad part.
    for (const char* payload : {"null", "[1]", R"({"id":"x"} x)", R"({"title":5,"id":"x"})", "not json",
                                R"({"id":"x","background":{"type":3}})", R"({"id":"x","id":"y"})"})
        EXPECT_EQ(ordered(SlideContent::from(Slide{"sid", payload})), fallback) << payload;

    // A readable object that merely lacks an id is no failure, so the slide's own id is not
    // borrowed and the id stays empty.
    EXPECT_EQ(SlideContent::from(Slide{"sid", R"({"title":"t"})"}).id, "");
}

TEST(SlideContent, WritesNamedKeysFirstThenTheOthersSorted) {
    // The null secondaryText disappears from both outputs, while zeta and alpha are unknown keys
    // that must survive, with alpha's inner keys sorted too.
    auto c = SlideContent::from(Slide{"", R"({"zeta":1,"secondaryText":null,"alpha":{"y":1,"b":2},"id":"a"})"});
    EXPECT_EQ(ordered(c),
              R"({"id":"a","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null,"alpha":{"b":2,"y":1},"zeta":1})");
    EXPECT_EQ(raw_of(c.to_value()),
              R"({"alpha":{"b":2,"y":1},"background":{"type":"color","value":"#000000"},"id":"a","meta":null,"text":"","title":"","zeta":1})");
}

TEST(SlideContent, BackgroundReading) {
    struct Case {
        const char* background;
        const char* written;
    };
    // A video ending is looked for without regard to case and before any ? or #: CLIP.MP4?x=1#t is
    // a video, but pic.jpg?f=a.mp4 is an image. In the object form that ending overrides even a
    // stated image type, while pic.png without a type becomes a color. The rgba( prefix is
    // case-sensitive. The j delimiters are needed because )" inside the value would end a plain
    // raw string.
    const std::vector<Case> cases = {
        {R"("#abc")", R"({"type":"color","value":"#abc"})"},
        {R"j("rgba(0,0,0,0.5)")j", R"j({"type":"color","value":"rgba(0,0,0,0.5)"})j"},
        {R"j("RGBA(0,0,0,0.5)")j", R"j({"type":"image","value":"RGBA(0,0,0,0.5)"})j"},
        {R"("")", R"({"type":"color","value":"#000000"})"},
        {R"("https://h/v/CLIP.MP4?x=1#t")", R"({"type":"video","value":"https://h/v/CLIP.MP4?x=1#t","loop":true})"},
        {R"("https://h/pic.jpg?f=a.mp4")", R"({"type":"image","value":"https://h/pic.jpg?f=a.mp4"})"},
        {R"({"value":"a.webm"})", R"({"type":"video","value":"a.webm","loop":true})"},
        {R"({"type":"image","value":"a.webm","loop":false})", R"({"type":"video","value":"a.webm","loop":false})"},
        {R"({"value":"pic.png"})", R"({"type":"color","value":"pic.png"})"},
        {R"({"type":"custom","value":"x","loop":null})", R"({"type":"custom","value":"x"})"},
        {"[1]", R"({"type":"color","value":"#000000"})"},
        {"7", R"({"type":"color","value":"#000000"})"},
        {"true", R"({"type":"color","value":"#000000"})"},
        {"null", R"({"type":"color","value":"#000000"})"},
    };
    for (const auto& c : cases) {
        // Uses read() and not from(), so a refused background shows up as a failed result instead
        // of being hidden by the fallback slide.
        auto read = SlideContent::read(Json::parse(std::string(R"({"id":"a","background":)") + c.background + "}"));
        ASSERT_TRUE(read.ok()) << c.background;
        EXPECT_EQ(raw_of(read->to_ordered()["background"]), c.written) << c.background;
    }
    // A background object with a non-string type fails the whole read, unlike a number, array or
    // boolean, which gives the black default.
    EXPECT_FALSE(SlideContent::read(Json::parse(R"({"background":{"type":1}})")).ok());
    // Nothing stands before the question mark, so the file name inside the query does not count.
    EXPECT_FALSE(is_video_url("?a.mp4"));
    EXPECT_TRUE(is_video_url("x.OGV#frag"));
}

TEST(LiveStateJson, SlidesOptionsAndBothKeyOrders) {
    domain::broadcast::LiveSnapshot snap;
    snap.session.preview(Slide{"p", "broken"});
    // With the flag unset, the written state has no isLive key at all.
    snap.session.is_live.reset();
    // Unreadable stored text is written as null, whereas the broken preview payload above becomes
    // a default slide with the id p.
    snap.session.selected_background = "not json";
    snap.session.bible_calibration = domain::broadcast::BibleCalibration{true, 100};
    snap.session.reference_screen = domain::broadcast::ReferenceScreen{1280, 720};
    snap.session.appearance_config = R"({"b":1,"a":0})";
    snap.next_slide = Slide{"n", R"({"id":"n"})"};

    const std::string preview = R"({"id":"p","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null})";
    const std::string next = R"({"id":"n","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null})";
    EXPECT_EQ(raw_of(live_state_json(snap)),
              R"({"mode":"clear","slide":null,"previewSlide":)" + preview + R"(,"nextSlide":)" + next +
                  R"(,"isBlackout":false,"isClearText":true,"bibleCalibration":{"active":true,"percent":100.0},)"
                  R"("referenceScreen":{"width":1280,"height":720},"selectedBackground":null,"appearanceConfig":{"a":0,"b":1}})");

    // Here the keys are sorted at both levels, so state precedes type, and inside state
    // appearanceConfig comes first and slide last.
    auto message = raw_of(state_update_message(snap));
    EXPECT_TRUE(message.starts_with(R"({"state":{"appearanceConfig":{"a":0,"b":1},"bibleCalibration")")) << message;
    EXPECT_TRUE(message.ends_with(R"("slide":null},"type":"STATE_UPDATE"})")) << message;
}

// The STATE_UPDATE and the command's answer wrap the text kept for a snapshot: it must be the
// message built as a tree, and follow every change however small.
TEST(LiveStateJson, KeptTextIsTheMessageOfTheLatestSnapshot) {
    domain::broadcast::LiveSnapshot snap;
    const Slide song{"s", R"({"id":"s","title":"Псалом","text":"a\nb","zeta":[1,{"y":2,"x":1}],"alpha":true})"};
    snap.session.show(song);
    snap.session.current_slide = song;
    snap.next_slide = Slide{"n", R"({"id":"n","background":{"type":"video","value":"v.mp4","loop":true}})"};
    snap.session.appearance_config = R"({"b":1,"a":0})";

    LiveStateTexts texts;
    auto first = texts.state_text(snap);
    EXPECT_EQ(state_update_text(*first), raw_of(state_update_message(snap)));
    EXPECT_EQ(texts.state_text(snap), first) << "an unchanged snapshot is not written out again";

    // Same id and title, with only the text and extra keys changed: a kept text looked up by slide
    // id alone would wrongly be reused.
    snap.session.current_slide = Slide{"s", R"({"id":"s","title":"Псалом","text":"a\nc"})"};
    auto changed = texts.state_text(snap);
    EXPECT_EQ(state_update_text(*changed), raw_of(state_update_message(snap)));
    EXPECT_NE(changed->find(R"("currentSlide":{"background":{"type":"color","value":"#000000"},"id":"s","meta":null,"text":"a\nc")"),
              std::string::npos)
        << *changed;
    // The slide put up by show() is held apart from current_slide, so the first song must still be
    // written here.
    EXPECT_NE(changed->find(R"("alpha":true,"background":{"type":"color","value":"#000000"},"id":"s","meta":null,"text":"a\nb")"),
              std::string::npos)
        << *changed;
    snap.session.is_blackout = true;
    EXPECT_EQ(state_update_text(*texts.state_text(snap)), raw_of(state_update_message(snap)));
}

TEST(LiveStateJson, HistoryItemsKeepTimestampFirst) {
    // An unreadable payload keeps its place in the list with a null slide, so no timestamp is
    // lost.
    EXPECT_EQ(raw_of(history_items_json({{R"({"b":1,"a":2})", 5}, {"oops", 3}})),
              R"([{"timestamp":5,"slide":{"a":2,"b":1}},{"timestamp":3,"slide":null}])");
}

}  // namespace
}  // namespace orvane::host::dto
