/*
 * Pins down the JSON form of a plan: what read() accepts and how it words a refusal, the key order
 * of the two writers, and what survives the trip through to_domain() and from(). Keys that the
 * structs do not name are gathered in extra at their own level, and the domain record holds those
 * of plans and items as JSON text. Repeated keys need a separate pass over the body text, because
 * a parsed value has already dropped them. The last test compares the built-in plan with its full
 * text.
 */
#include "host/dto/plan_wire.hpp"

#include <gtest/gtest.h>

#include "host/fixtures/initial_plan.hpp"
#include "host/http/json_body.hpp"

namespace orvane::host::dto {
namespace {

// Throws on malformed text. The result holds its keys sorted, which is why the expected texts
// below list nested keys alphabetically whatever order was sent.
Json parse(const std::string& text) { return Json::parse(text); }

TEST(PlanWire, ReadingRefusesNamedKeysOfAnotherType) {
    // A named key may be absent but not null: {"date":null} is refused here, while the empty
    // object further down is read with defaults.
    const std::vector<std::string> refused = {
        R"([])", R"("plan")", R"({"items":null})", R"({"title":5})", R"({"date":null})", R"({"id":null})",
        R"({"items":[5]})", R"({"items":[{"slides":null}]})", R"({"items":[{"module":1}]})", R"({"items":[{"id":null}]})",
        R"({"items":[{"slides":[{"title":3}]}]})", R"({"items":[{"slides":[{"background":{"type":1}}]}]})",
    };
    for (const auto& text : refused) EXPECT_FALSE(ServicePlan::read(parse(text))) << text;
    EXPECT_EQ(ServicePlan::read(Json::array()).error(), "invalid type: a sequence, expected struct ServicePlan");
    // The first item, an empty object, is accepted, so the error names index 1. An error at the
    // top level has no such prefix.
    EXPECT_EQ(ServicePlan::read(parse(R"({"items":[{},7]})")).error(),
              "items[1]: invalid type: a number, expected struct PlanItem");

    auto empty = ServicePlan::read(Json::object());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->to_ordered().dump(), R"({"id":"","title":"","date":"","items":[]})");
}

TEST(PlanWire, KeysAreWrittenInDeclaredOrderAsTextAndSortedAsAValue) {
    auto plan = ServicePlan::read(parse(
        R"({"zz":{"b":null,"a":[1]},"title":"T","aa":null,"items":[{"title":"I","slides":[{"id":"s","x":1}],"notes":2},{"id":"e","slides":[]}],"id":"p","date":"d"})"));
    ASSERT_TRUE(plan) << plan.error();
    // Named keys come first in declared order, then the extra ones sorted: "aa" precedes "zz"
    // although it was sent later. A slide gets its missing fields filled in, with a black
    // background and null meta. An empty "slides" list is left out, as item "e" shows, whereas the
    // plan's own "items" is written even when empty.
    EXPECT_EQ(plan->to_ordered().dump(),
              R"({"id":"p","title":"T","date":"d","items":[{"id":"","title":"I","module":"","slides":[{"id":"s","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null,"x":1}],"notes":2},{"id":"e","title":"","module":""}],"aa":null,"zz":{"a":[1],"b":null}})");
    EXPECT_EQ(plan->to_value().dump(),
              R"({"aa":null,"date":"d","id":"p","items":[{"id":"","module":"","notes":2,"slides":[{"background":{"type":"color","value":"#000000"},"id":"s","meta":null,"text":"","title":"","x":1}],"title":"I"},{"id":"e","module":"","title":""}],"title":"T","zz":{"a":[1],"b":null}})");
}

TEST(PlanWire, TheSlideKeyOfAnItem) {
    struct Case {
        const char* item;
        std::optional<domain::broadcast::Slide> slide;
    };
    // "slide" is not a named key of an item, so a bad one is no read error. {"title":5} merely
    // gives no domain slide here, while a wrong title inside "slides" refuses the whole plan. A
    // readable object gives a slide whose payload has the defaults filled in.
    const std::vector<Case> cases = {
        {R"({"slide":{"title":"One","b":1}})", domain::broadcast::Slide{"", R"({"id":"","title":"One","text":"","background":{"type":"color","value":"#000000"},"meta":null,"b":1})"}},
        {R"({"slide":{}})", domain::broadcast::Slide{"", R"({"id":"","title":"","text":"","background":{"type":"color","value":"#000000"},"meta":null})"}},
        {R"({"slide":"text"})", std::nullopt},
        {R"({"slide":{"title":5}})", std::nullopt},
        {R"({"slide":[{}]})", std::nullopt},
        {R"({"slide":null})", std::nullopt},
    };
    for (const auto& c : cases) {
        auto wire = ServicePlan::read(parse(std::string(R"({"title":"P","items":[)") + c.item + "]}"));
        ASSERT_TRUE(wire) << c.item;
        auto record = wire->to_domain();
        EXPECT_EQ(record.items[0].slide, c.slide) << c.item;
        // The key comes back as sent (a parsed value: keys sorted, no defaults added), without "slides".
        auto back = ServicePlan::from(record).to_value()["items"][0];
        EXPECT_EQ(back["slide"], parse(c.item)["slide"]) << c.item;
        EXPECT_FALSE(back.contains("slides")) << c.item;
    }
}

TEST(PlanWire, ConversionsKeepEveryKey) {
    auto wire = ServicePlan::read(parse(
        R"({"id":"p","title":"T","date":"d","owner":{"z":1,"a":2},"items":[{"id":"i","title":"I","module":"songs","slides":[{"id":"s","title":"S","secondaryText":null,"kind":"x"}],"slide":{"id":"one"}}]})"));
    ASSERT_TRUE(wire);
    auto record = wire->to_domain();
    // The owner was sent as z, a and is stored as a, z, because the text is made from the parsed
    // value.
    EXPECT_EQ(record.extra, R"({"owner":{"a":2,"z":1}})");
    // The single slide is kept here as sent, besides being turned into the record's slide, and
    // this copy is what from() writes back.
    EXPECT_EQ(record.items[0].extra, R"({"slide":{"id":"one"}})");
    EXPECT_EQ(record.items[0].slides[0].id, "s");
    // A null secondaryText is dropped from the payload, and the unnamed "kind" goes after the
    // named fields.
    EXPECT_EQ(record.items[0].slides[0].payload,
              R"({"id":"s","title":"S","text":"","background":{"type":"color","value":"#000000"},"meta":null,"kind":"x"})");
    auto back = ServicePlan::from(record);
    // Both sides are compared as sorted values, so the declared order of to_ordered() does not
    // count as a difference.
    EXPECT_EQ(back.to_value(), Json(ServicePlan::read(back.to_value())->to_ordered())) << "a second round changes nothing";
    EXPECT_EQ(back.extra.at("owner"), parse(R"({"a":2,"z":1})"));
    EXPECT_EQ(back.items[0].slides[0].extra.at("kind"), "x");

    // Stored text that is not exactly one JSON object gives an empty extra instead of an error. In
    // the last text the trailing "x" spoils the whole, so "a" is not picked up either.
    for (const char* text : {"null", "[]", "not json", "{\"a\":1} x"}) {
        domain::liturgy::ServicePlan odd{"p", "T", "", {}, text};
        EXPECT_TRUE(ServicePlan::from(odd).extra.empty()) << text;
    }
}

TEST(PlanWire, RepeatedKeysOfBodyText) {
    // The repeats are collected from the raw text before it is parsed. ReadPlace receives their
    // address, so they have to outlive the read.
    auto read_text = [](const std::string& text) {
        auto repeats = http::RepeatedKeys::of(text);
        return ServicePlan::read(Json::parse(text), ReadPlace{&repeats, "", ""});
    };
    EXPECT_EQ(read_text(R"({"id":"a","title":"T","id":"b"})").error(), "id: duplicate field `id`");
    EXPECT_EQ(read_text(R"({"title":"T","items":[{},{"module":"a","module":"b"}]})").error(),
              "items[1].module: duplicate field `module`");
    EXPECT_EQ(read_text(R"({"title":"T","items":[{"slides":[{"text":"a","text":"b"}]}]})").error(),
              "items[0].slides[0].text: duplicate field `text`");
    EXPECT_EQ(read_text(R"({"title":"T","items":[{"slides":[{"background":{"type":"a","type":"b"}}]}]})").error(),
              "items[0].slides[0].background.type: duplicate field `type`");
    // Any other key keeps its last value, at any depth.
    auto kept = read_text(
        R"({"title":"T","x":1,"x":2,"items":[{"slide":{"id":"a","id":"b"},"slides":[{"meta":{"k":1,"k":2},"q":1,"q":3}]}]})");
    ASSERT_TRUE(kept) << kept.error();
    // The repeated "id" inside "slide" is allowed, since nothing there is a named key at this
    // stage, and the later "b" wins. The same goes for "k" inside meta.
    EXPECT_EQ(kept->extra.at("x"), 2);
    EXPECT_EQ(kept->items[0].extra.at("slide"), parse(R"({"id":"b"})"));
    EXPECT_EQ(kept->items[0].slides[0].extra.at("q"), 3);
    EXPECT_EQ(kept->items[0].slides[0].meta, parse(R"({"k":2})"));
    // Escaped names do not run into each other.
    auto odd = http::RepeatedKeys::of(R"({"a/b":1,"a/b":2,"a":{"b":1}})");
    // The name "a/b" occurs twice at the top, while "b" inside "a" occurs once. Without escaping
    // the slash both would have the path /a/b, and the inner key would be taken for a repeated
    // one.
    EXPECT_TRUE(odd.contains(http::RepeatedKeys::pointer("", "a/b")));
    EXPECT_FALSE(odd.contains("/a/b"));
}

TEST(DemoPlan, IsTheSundayServiceExactly) {
    auto demo = fixtures::initial_plan();
    EXPECT_EQ(demo.to_ordered().dump(-1, ' ', false),
              "{\"id\":\"plan-sunday-01\",\"title\":\"Воскресное утреннее служение\",\"date\":\"2025-02-26\",\"items\":["
              "{\"id\":\"item-song-1024\",\"title\":\"\u2116 1024. Великий Бог\",\"module\":\"songs\",\"slides\":["
              "{\"id\":\"slide-1024-1\",\"title\":\"\u2116 1024 \u2014 Куплет 1\",\"text\":\"Великий Бог, когда на мир смотрю я...\","
              "\"background\":{\"type\":\"image\",\"value\":\"/backgrounds/CloudBlue.jpg\"},\"meta\":{\"collectionId\":"
              "\"Песнь_Возрождения_3055\",\"module\":\"songs\",\"partId\":\"v1\",\"partLabel\":\"Куплет 1\",\"songId\":\"1024\","
              "\"songNumber\":1024,\"subIndex\":0,\"subTotal\":1}},"
              "{\"id\":\"slide-1024-2\",\"title\":\"\u2116 1024 \u2014 Припев\",\"text\":\"Тогда поёт душа моя Тебе:\\n"
              "\u00ABВеликий Бог, как велик Ты!\u00BB\",\"background\":{\"type\":\"image\",\"value\":\"/backgrounds/CloudBlue.jpg\"},"
              "\"meta\":{\"collectionId\":\"Песнь_Возрождения_3055\",\"module\":\"songs\",\"partId\":\"c1\",\"partLabel\":"
              "\"Припев\",\"songId\":\"1024\",\"songNumber\":1024,\"subIndex\":0,\"subTotal\":1}}]},"
              "{\"id\":\"item-bible-jhn-3\",\"title\":\"Чтение: Иоанна 3:16\",\"module\":\"bible\",\"slides\":["
              "{\"id\":\"slide-jhn-3-16\",\"title\":\"Иоанна 3:16 [RST]\",\"text\":\"Ибо так возлюбил Бог мир, что отдал Сына "
              "Своего Единородного...\",\"secondaryText\":\"For God so loved the world...\",\"background\":{\"type\":\"image\","
              "\"value\":\"/backgrounds/Sunset.jpg\"},\"meta\":{\"bookCode\":\"JHN\",\"bookName\":\"От Иоанна\",\"chapter\":3,"
              "\"module\":\"bible\",\"translationCode\":\"RST\",\"verse\":16}}]}]}");
    auto record = demo.to_domain();
    EXPECT_EQ(record.extra, "{}");
    for (const auto& item : record.items) {
        EXPECT_EQ(item.extra, "{}");
        EXPECT_FALSE(item.slide);
    }
    EXPECT_EQ(fixtures::initial_plan().to_domain(), record) << "each call builds the same plan";
}

}  // namespace
}  // namespace orvane::host::dto
