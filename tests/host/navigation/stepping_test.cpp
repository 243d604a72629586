// NEXT and PREV worked out from the anchor alone: through the plan by key or id, through a
// song's parts and line pairs (choruses shown out of order included), and through a chapter's
// verses and chunks, never past either end.
#include <gtest/gtest.h>

#include <limits>

#include "host/navigation/fake_content.hpp"
#include "host/navigation/step.hpp"

namespace orvane::host::navigation {
namespace {

using app::broadcast::NavigationSettings;
using app::broadcast::PlanSlide;
using domain::broadcast::Direction;
using domain::broadcast::Slide;
using nlohmann::json;
using test::part;
using test::payload;
using test::slide_of;

constexpr auto Next = Direction::Next;
constexpr auto Prev = Direction::Prev;

// Fixture for stepping tests. A test fills the fake content, the settings or the plan, then go()
// passes all three to step() along with the anchor. Nothing is remembered between calls, so a walk
// of several steps is written as separate anchors, and a test may change a setting between two
// calls.
class SteppingTest : public ::testing::Test {
protected:
    test::FakeContent content;
    NavigationSettings settings;
    std::vector<PlanSlide> plan;

    // An empty result means that there is nothing to step to. Otherwise the slide's payload comes
    // back as JSON, so this helper suits only slides whose payload parses.
    std::optional<json> go(const json& anchor, Direction d) {
        auto out = step(slide_of(anchor), plan, settings, d, content);
        if (!out) return std::nullopt;
        return payload(*out);
    }
    // The song slide that stepping lands on, as "part/sub" with its end flag and last part.
    std::string song_at(const json& anchor, Direction d) {
        auto p = go(anchor, d);
        if (!p) return "none";
        std::string out = (*p)["partId"].get<std::string>() + "/" + std::to_string((*p)["subIndex"].get<int>());
        // The last part is written only when the key is present, so a plain "v2/0" also asserts
        // that the slide carries no lastNonChorusPartId.
        if (p->contains("lastNonChorusPartId")) out += " last=" + (*p)["lastNonChorusPartId"].get<std::string>();
        // A missing isSongEnd reads as null here, which is not equal to true, so absent and false
        // both give no " end".
        if ((*p)["isSongEnd"] == true) out += " end";
        return out;
    }
};

// Builds the payload of a song slide already on screen. The defaults describe a part shown whole,
// slide 0 of 1. `last` names the verse that a chorus was shown behind, and the key is left out
// when it is not given.
json song_anchor(const std::string& part_id, int sub = 0, int total = 1, std::optional<std::string> last = {}) {
    json a = {{"id", "song-s-" + part_id}, {"type", "songs"}, {"songId", "s"}, {"collectionId", "hymns"},
              {"partId", part_id}, {"subIndex", sub}, {"subTotal", total}, {"text", ""}};
    if (last) a["lastNonChorusPartId"] = *last;
    return a;
}

TEST_F(SteppingTest, ChorusWalkWithWholeParts) {
    settings.song_lines_mode = "whole";
    // The chorus stands between the verses, so its place in the song and the verse it was shown
    // behind can disagree. With last=v2 the chorus at index 1 counts as coming after v2: Next
    // finds nothing and Prev gives v2. With last=v1 the same chorus steps to v2 and back to v1.
    content.songs["s"] = test::song_of("s", {part("v1", "verse", "a"), part("c", "chorus", "b"), part("v2", "verse", "c")});
    const std::tuple<const char*, json, Direction, std::string> cases[] = {
        {"verse to chorus", song_anchor("v1"), Next, "c/0 last=v1"},
        {"chorus to the next verse", song_anchor("c", 0, 1, "v1"), Next, "v2/0 end"},
        {"after the song's end", song_anchor("v2"), Next, "none"},
        {"chorus behind the last verse has nothing after", song_anchor("c", 0, 1, "v2"), Next, "none"},
        {"chorus behind verse 2 steps back to it", song_anchor("c", 0, 1, "v2"), Prev, "v2/0"},
        {"back from the chorus in order", song_anchor("c", 0, 1, "v1"), Prev, "v1/0"},
        {"before the first part", song_anchor("v1"), Prev, "none"},
        {"back into the chorus keeps its last part", song_anchor("v2", 0, 1, "v1"), Prev, "c/0 last=v1"},
    };
    for (const auto& [name, anchor, d, expected] : cases) EXPECT_EQ(song_at(anchor, d), expected) << name;
}

TEST_F(SteppingTest, ChorusAtTheEndAndPartsFoundByLabel) {
    settings.song_lines_mode = "whole";
    // Here the chorus closes the song, so stepping onto it from v2 gives both the last part and
    // the end flag.
    content.songs["s"] = test::song_of("s", {part("v1", "verse", "a"), part("v2", "verse", "b"), part("c", "chorus", "c")});
    EXPECT_EQ(song_at(song_anchor("c", 0, 1, "v2"), Prev), "v2/0");
    EXPECT_EQ(song_at(song_anchor("v2"), Next), "c/0 last=v2 end");
    // No part has the id "gone", so the part is found by its label instead: "L-v2" is v2, and the
    // next part is the chorus.
    json by_label = song_anchor("gone");
    by_label["partLabel"] = "L-v2";
    EXPECT_EQ(song_at(by_label, Next), "c/0 last=v2 end");
    // With neither id nor label matching, the walk starts at part 0, which makes v2 the next
    // slide.
    json neither = song_anchor("gone");
    EXPECT_EQ(song_at(neither, Next), "v2/0") << "from part 0";
    // A song slide without a songId, or with one that the content does not hold, has no
    // neighbours.
    json no_song = song_anchor("v1");
    no_song.erase("songId");
    EXPECT_EQ(song_at(no_song, Next), "none");
    json unknown = song_anchor("v1");
    unknown["songId"] = "missing";
    EXPECT_EQ(song_at(unknown, Next), "none");
}

TEST_F(SteppingTest, TwoLineWalkAcrossParts) {
    // The default mode shows two lines at a time. Five lines make three pairs, 0 to 2, with the
    // last holding a single line; three lines make pairs 0 and 1.
    content.songs["s"] = test::song_of("s", {part("v1", "verse", "1\n2\n3\n4\n5"), part("v2", "verse", "6\n7\n8")});
    json huge_sub = song_anchor("v1", 0, 3);
    // Adding one to the largest 64-bit value would wrap to 0 and land back inside v1. The expected
    // v2/0 shows that the index is treated as lying past the part's end. In the other direction,
    // index 1000 steps back to pair 2, the last one that exists.
    huge_sub["subIndex"] = std::numeric_limits<std::uint64_t>::max();
    const std::tuple<const char*, json, Direction, std::string> cases[] = {
        {"within the part", song_anchor("v1", 0, 3), Next, "v1/1"},
        {"last pair to the next part", song_anchor("v1", 2, 3), Next, "v2/0"},
        {"back across parts to the last pair", song_anchor("v2", 0, 2), Prev, "v1/2"},
        {"back within the part", song_anchor("v1", 2, 3), Prev, "v1/1"},
        {"the song's last pair ends it", song_anchor("v2", 0, 2), Next, "v2/1 end"},
        {"nothing after the last pair", song_anchor("v2", 1, 2), Next, "none"},
        {"a sub-slide far past the part steps back to its end", song_anchor("v1", 1000, 3), Prev, "v1/2"},
        {"a huge sub-slide index does not wrap", huge_sub, Next, "v2/0"},
    };
    for (const auto& [name, anchor, d, expected] : cases) EXPECT_EQ(song_at(anchor, d), expected) << name;
}

TEST_F(SteppingTest, TheAnchorKeepsTwoLineStepping) {
    content.songs["s"] = test::song_of("s", {part("v1", "verse", "1\n2\n3\n4\n5"), part("v2", "verse", "6")});
    // The setting now says whole parts, but an anchor with subTotal 3 was cut into pairs and goes
    // on in pairs. Only the anchor with subTotal 1 follows the new mode and moves to the next
    // part.
    settings.song_lines_mode = "whole";
    EXPECT_EQ(song_at(song_anchor("v1", 0, 3), Next), "v1/1") << "made in two-line mode";
    EXPECT_EQ(song_at(song_anchor("v1", 0, 1), Next), "v2/0 end") << "made with whole parts";
}

// Adds Bible chapters and a small screen to the stepping fixture. Verse 3 is long enough to be cut
// into chunks, while verse 4 fits in one, so both kinds of border can be crossed.
class VerseSteppingTest : public SteppingTest {
protected:
    void SetUp() override {
        settings.screen_width = 320;
        settings.screen_height = 240;
        std::string long_text;
        for (int i = 0; i < 60; ++i) long_text += "слово ";
        // Chapters are keyed by translation, book and chapter. WEB holds verse 2 alone, which is
        // enough to serve as the second text when a test steps from verse 1 to verse 2.
        content.chapters[{"RST+", "JHN", 3}] = {{1, "Первый."}, {2, "Второй."}, {3, long_text}, {4, "Четвёртый."}};
        content.chapters[{"KJV", "JHN", 3}] = {{1, "First."}, {2, "Second."}};
        content.chapters[{"WEB", "JHN", 3}] = {{2, "Second (WEB)."}};
    }
    // The verse is 64 bits wide so that a number too large for 32 bits reaches the anchor uncut.
    json verse_anchor(std::uint64_t verse, int sub = 0, int total = 1) {
        return {{"id", "bible-JHN-3-" + std::to_string(verse)}, {"type", "bible"}, {"bookCode", "JHN"},
                {"chapter", 3}, {"verse", verse}, {"subIndex", sub}, {"subTotal", total},
                {"translationCode", "RST+"}, {"background", {{"type", "image"}, {"value", "/b.jpg"}}}};
    }
    std::string verse_at(const json& anchor, Direction d) {
        auto p = go(anchor, d);
        if (!p) return "none";
        return std::to_string((*p)["verse"].get<int>()) + "/" + std::to_string((*p)["subIndex"].get<int>()) + " of " +
               std::to_string((*p)["subTotal"].get<int>());
    }
};

TEST_F(VerseSteppingTest, ChunksVersesAndChapterEnds) {
    // The number of chunks depends on text layout, so it is read from a real step into verse 3
    // rather than written down as a constant.
    auto chunks = go(verse_anchor(2), Next).value()["subTotal"].get<int>();
    ASSERT_GE(chunks, 2) << "verse 3 is cut at this screen size";
    const auto last = std::to_string(chunks - 1) + " of " + std::to_string(chunks);
    // The anchor's own count tells whether a verse has more chunks, and the fresh count bounds the
    // result: chunk 10 of 50 is not the last, so Next stays in verse 3 and lands on its last
    // chunk. At 4294967295, adding one in 32 bits would wrap to 0; 4294967296 cut to 32 bits would
    // itself become 0. Both must give nothing.
    const std::tuple<const char*, json, Direction, std::string> cases[] = {
        {"into the cut verse", verse_anchor(2), Next, "3/0 of " + std::to_string(chunks)},
        {"to its second chunk", verse_anchor(3, 0, chunks), Next, "3/1 of " + std::to_string(chunks)},
        {"from its last chunk to the next verse", verse_anchor(3, chunks - 1, chunks), Next, "4/0 of 1"},
        {"back to the last chunk", verse_anchor(4), Prev, "3/" + last},
        {"back to the last chunk even when the anchor counted otherwise", verse_anchor(4, 0, 7), Prev, "3/" + last},
        {"back within the verse", verse_anchor(3, 1, chunks), Prev, "3/0 of " + std::to_string(chunks)},
        {"a chunk index past the new count is clamped", verse_anchor(3, 10, 50), Next, "3/" + last},
        {"before verse 1", verse_anchor(1), Prev, "none"},
        {"past the chapter's end", verse_anchor(4), Next, "none"},
        {"from the largest verse number", verse_anchor(4294967295u), Next, "none"},
        {"a verse that does not fit 32 bits", verse_anchor(4294967296u), Prev, "none"},
    };
    for (const auto& [name, anchor, d, expected] : cases) EXPECT_EQ(verse_at(anchor, d), expected) << name;
}

TEST_F(VerseSteppingTest, ChunksAreCutAgainWithTheCurrentTypography) {
    const auto before = go(verse_anchor(2), Next).value()["subTotal"].get<int>();
    // Doubling the text size leaves less text per chunk, so the same verse on the same screen
    // needs more of them.
    settings.typography.size_percent = 200;
    const auto larger = go(verse_anchor(2), Next).value()["subTotal"].get<int>();
    EXPECT_GT(larger, before);
    // Stepping on from a chunk made with the old style lands inside the new chunk count.
    EXPECT_EQ(verse_at(verse_anchor(3, 0, before), Next), "3/1 of " + std::to_string(larger));
}

TEST_F(VerseSteppingTest, ResultsCarryTheBackgroundAndTranslations) {
    auto next = go(verse_anchor(1), Next).value();
    EXPECT_EQ(next["background"], json({{"type", "image"}, {"value", "/b.jpg"}}));
    // Neither the anchor nor the settings ask for a second translation yet, so no key for it may
    // appear.
    EXPECT_FALSE(next.contains("secondaryTranslationCode"));
    // Without a translation code the default one is read; a second one comes from the anchor or
    // from the settings in dual mode.
    json bare = verse_anchor(1);
    bare.erase("translationCode");
    bare.erase("background");
    auto plain = go(bare, Next).value();
    EXPECT_EQ(plain["translationCode"], "RST+");
    EXPECT_EQ(plain["background"], nullptr);
    json kjv = verse_anchor(1);
    kjv["translationCode"] = "KJV";
    kjv["secondaryTranslationCode"] = "WEB";
    auto second = go(kjv, Next).value();
    EXPECT_EQ(second["text"], "Second.");
    EXPECT_EQ(second["secondaryText"], "Second (WEB).");
    // This anchor names no second translation, so the WEB text comes from the one set in the
    // settings.
    settings.dual_translation = true;
    EXPECT_EQ(go(verse_anchor(1), Next).value()["secondaryText"], "Second (WEB).");
    // Keys of another form count as missing.
    for (const char* key : {"chapter", "verse", "bookCode"}) {
        json bad = verse_anchor(2);
        // The values would be right if converted, such as "3" for a chapter, but a string is not
        // read as a number, nor a number as a book code.
        bad[key] = key == std::string("bookCode") ? json(7) : json("3");
        EXPECT_FALSE(go(bad, Next)) << key;
    }
    json fraction = verse_anchor(2);
    // JSON keeps 2.0 as a floating-point number, and that is not accepted as a verse even though
    // its value is whole.
    fraction["verse"] = 2.0;
    EXPECT_FALSE(go(fraction, Next));
    json negative = verse_anchor(2);
    negative["chapter"] = -3;
    EXPECT_FALSE(go(negative, Next));
}

TEST_F(SteppingTest, PlanStepsByKeyThenTypeThenId) {
    content.songs["s"] = test::song_of("s", {part("v1", "verse", "a"), part("v2", "verse", "b")});
    settings.song_lines_mode = "whole";
    // The entry keys are unique while the slide ids are not. The second payload carries an
    // outdated planItemId, and the last two payloads cannot take a key: one is an array and the
    // other does not parse.
    plan = {
        {"item-1::0", slide_of({{"id", "same"}, {"text", "first"}})},
        {"item-1::1", slide_of({{"id", "same"}, {"text", "second"}, {"planItemId", "old"}})},
        {"item-2", {"arr", "[1,2]"}},
        {"item-3", {"broken", "{not json"}},
    };
    // Two entries share an id: the key tells them apart, and the result carries its entry's key.
    auto second = go({{"id", "same"}, {"planItemId", "item-1::0"}}, Next).value();
    // The stored "old" is replaced by the key of the entry that was stepped to, so the next step
    // from this slide finds its place again.
    EXPECT_EQ(second, json({{"id", "same"}, {"text", "second"}, {"planItemId", "item-1::1"}}));
    // step() is called directly because the raw payload text is compared, and the broken one could
    // not pass through go().
    auto array = step(slide_of({{"id", "same"}, {"planItemId", "item-1::1"}}), plan, settings, Next, content);
    EXPECT_EQ(array, (Slide{"arr", "[1,2]"})) << "not an object: unchanged";
    auto broken = step(slide_of({{"id", "arr"}}), plan, settings, Next, content);
    EXPECT_EQ(broken, (Slide{"broken", "{not json"})) << "not JSON: as stored";
    EXPECT_FALSE(go({{"id", "broken"}}, Next)) << "no wrap at the end";
    // No entry has the id "x", so the key alone places this anchor at the first entry.
    EXPECT_FALSE(go({{"id", "x"}, {"planItemId", "item-1::0"}}, Prev)) << "nor before the start";
    // A song slide from the plan steps through the plan by its key...
    json song = song_anchor("v1");
    song["planItemId"] = "item-1::0";
    // Inside the song the next slide would be v2; the text "second" proves that the plan was
    // followed.
    EXPECT_EQ(go(song, Next).value()["text"], "second");
    // ...and one shown from the songbook steps through its song only, even when its id is in the plan.
    json loose = song_anchor("v2");
    // By id this anchor would match the first plan entry and step to the second. As v2 is the
    // song's last part, an empty result shows that the plan was not consulted.
    loose["id"] = "same";
    EXPECT_FALSE(go(loose, Next));
    // Without a key or a type, the first entry with the anchor's id.
    EXPECT_EQ(go({{"id", "same"}}, Next).value()["planItemId"], "item-1::1");
    // A key with no entry left to match gives nothing.
    plan.clear();
    EXPECT_FALSE(go({{"id", "same"}, {"planItemId", "item-1::0"}}, Next));
}

TEST(NextPartIndex, SkipsChorusesAfterTheLastNonChorusPart) {
    using domain::songbook::SongPart;
    // From the chorus at index 1 with last part v2, the search starts after v2 at index 2, passes
    // the chorus at 3 and returns 4. An unknown last part falls back to the following index, and
    // an index past the end gives nothing.
    const std::vector<SongPart> parts = {part("v1", "verse", ""), part("c", "chorus", ""), part("v2", "verse", ""),
                                         part("c2", "chorus", ""), part("v3", "verse", "")};
    const std::tuple<std::size_t, std::optional<std::string>, std::optional<std::size_t>> cases[] = {
        {0, std::nullopt, 1}, {1, std::nullopt, 2}, {1, "v1", 2}, {1, "v2", 4}, {3, "v2", 4},
        {1, "nope", 2},       {4, std::nullopt, std::nullopt},   {9, std::nullopt, std::nullopt},
        {0, "v2", 1},  // only a chorus looks at the last part
    };
    for (const auto& [current, last, expected] : cases)
        EXPECT_EQ(next_part_index(parts, current, last), expected) << current << " " << last.value_or("-");
    const std::vector<SongPart> chorus_end = {part("c", "chorus", ""), part("v", "verse", ""), part("c2", "chorus", "")};
    // After v only another chorus follows, and that is skipped, so there is no next part.
    EXPECT_EQ(next_part_index(chorus_end, 0, std::string("v")), std::nullopt);
}

TEST(InheritedBackground, OnlyAnObjectsBackground) {
    EXPECT_EQ(inherited_background(R"({"background":{"type":"video"}})"), json({{"type", "video"}}));
    // The value is handed on whatever its type; a string is not rejected.
    EXPECT_EQ(inherited_background(R"({"background":"x"})"), "x");
    EXPECT_EQ(inherited_background(R"({"id":"a"})"), nullptr);
    // The object inside the array has a background, but only the top level is looked at. Text that
    // does not parse also gives null.
    EXPECT_EQ(inherited_background(R"([{"background":1}])"), nullptr);
    EXPECT_EQ(inherited_background("nope"), nullptr);
}

}  // namespace
}  // namespace orvane::host::navigation
