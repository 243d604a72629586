// Song and verse slides as the screens receive them: the exact objects, sub-slides and chunks,
// the chords over two-line slides, and what a missing song, verse, book or translation gives.
#include <gtest/gtest.h>

#include "host/navigation/fake_content.hpp"
#include "host/navigation/slide_builders.hpp"
#include "host/navigation/slide_navigation.hpp"

namespace orvane::host::navigation {
namespace {

using app::broadcast::NavigationSettings;
using domain::broadcast::Slide;
using test::part;
using test::payload;
using test::song_of;

class SlideBuildingTest : public ::testing::Test {
protected:
    // Shared with nav, so a test can change songs after nav is built and the next call sees the
    // change. It is declared first because nav is initialized from it.
    std::shared_ptr<test::FakeContent> content = std::make_shared<test::FakeContent>();
    AppNavigation nav{content};
    NavigationSettings settings;

    void SetUp() override {
        // v1 has five lines with text and one blank line. In pairs they make a/b, c/d and e, which
        // is where the three slides expected below come from.
        content->songs["hymns:1"] = song_of("hymns:1", {part("v1", "verse", "a\nb\n\nc\nd\ne", "C G\nAm F"),
                                                         part("c1", "chorus", "x\ny"), part("v2", "verse", "z")});
    }
    std::vector<Slide> song(std::optional<std::string> part_id = std::nullopt,
                            std::optional<std::string> last = std::nullopt) {
        auto slides = nav.song_slides(settings, {std::string("hymns"), "hymns:1", std::move(part_id)}, last,
                                      std::string(R"({"type":"color","value":"#123"})"));
        // No result becomes an empty vector. Tests that index into it directly need the part they
        // ask for to exist.
        return slides.value_or(std::vector<Slide>{});
    }
};

TEST_F(SlideBuildingTest, TwoLineSongSlidesAreExact) {
    auto slides = song();
    ASSERT_EQ(slides.size(), 5u);  // three pairs of v1, the chorus, v2
    EXPECT_EQ(slides[0].id, "song-hymns:1-v1-sub-0");
    // Compared as text, so sorted key order counts too. The chords have two lines, which belong to
    // a and b, so this first slide shows both of them.
    EXPECT_EQ(slides[0].payload,
              R"({"background":{"type":"color","value":"#123"},"chordsText":"C G\nAm F","collectionId":"hymns",)"
              R"("id":"song-hymns:1-v1-sub-0","isSongEnd":false,"partId":"v1","partLabel":"L-v1","partType":"verse",)"
              R"j("reference":"№ 5 — L-v1 (1/3)","songId":"hymns:1","subIndex":0,"subTotal":3,"text":"a\nb",)j"
              R"("title":"Тропарь","translationCode":"PV","type":"songs"})");
    EXPECT_EQ(payload(slides[2])["reference"], "№ 5 — L-v1 (3/3)");
    // The fifth line has no partner and stands alone on its slide.
    EXPECT_EQ(payload(slides[2])["text"], "e");
    // A part of two lines is one slide without suffix or counter; only the song's last slide ends it.
    EXPECT_EQ(slides[3].payload,
              R"({"background":{"type":"color","value":"#123"},"collectionId":"hymns","id":"song-hymns:1-c1",)"
              R"("isSongEnd":false,"partId":"c1","partLabel":"L-c1","partType":"chorus","reference":"№ 5 — L-c1",)"
              R"("songId":"hymns:1","subIndex":0,"subTotal":1,"text":"x\ny","title":"Тропарь",)"
              R"("translationCode":"PV","type":"songs"})");
    for (std::size_t i = 0; i < slides.size(); ++i)
        EXPECT_EQ(payload(slides[i])["isSongEnd"], i + 1 == slides.size()) << i;
}

TEST_F(SlideBuildingTest, OtherModesShowWholeParts) {
    // The mode is matched by exact spelling: a capital letter or an empty value is enough to turn
    // pairing off.
    for (const char* mode : {"whole", "Two-lines", ""}) {
        settings.song_lines_mode = mode;
        auto slides = song();
        ASSERT_EQ(slides.size(), 3u) << mode;
        // Whole parts keep their blank line, which pairing skips.
        EXPECT_EQ(payload(slides[0])["text"], "a\nb\n\nc\nd\ne") << mode;
        EXPECT_EQ(payload(slides[0])["chordsText"], "C G\nAm F") << "whole chords, untrimmed";
        EXPECT_EQ(payload(slides[0])["subTotal"], 1);
    }
}

TEST_F(SlideBuildingTest, PartRequestsAndTheLastNonChorusPart) {
    // The second argument names the verse shown before the chorus; the chorus slide carries it
    // along as lastNonChorusPartId.
    auto chorus = song("c1", "v1");
    ASSERT_EQ(chorus.size(), 1u);
    EXPECT_EQ(payload(chorus[0])["lastNonChorusPartId"], "v1");
    EXPECT_EQ(payload(chorus[0])["isSongEnd"], false);
    EXPECT_FALSE(payload(song("c1")[0]).contains("lastNonChorusPartId"));
    EXPECT_FALSE(payload(song("v1", "v1")[0]).contains("lastNonChorusPartId")) << "only choruses carry it";
    // parts[1] is c1. Only its type changes, so the missing field can come only from the capital
    // letter.
    content->songs["hymns:1"].parts[1].part_type = "Chorus";
    EXPECT_FALSE(payload(song("c1", "v1")[0]).contains("lastNonChorusPartId")) << "the type is matched exactly";
    // The last part's own slides end the song.
    auto last = song("v2");
    // The end of the song is judged by the part's place in the whole song, so v2 requested alone
    // still ends it, while c1 alone does not.
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(payload(last[0])["isSongEnd"], true);
    // Missing parts, songs and songs without parts give nothing.
    EXPECT_FALSE(nav.song_slides(settings, {std::nullopt, "hymns:1", std::string("nope")}, std::nullopt, std::nullopt));
    EXPECT_FALSE(nav.song_slides(settings, {std::nullopt, "hymns:2", std::nullopt}, std::nullopt, std::nullopt));
    // The song is found here but has no parts, and that counts as no result rather than an empty
    // list of slides.
    content->songs["hymns:3"] = song_of("hymns:3", {});
    EXPECT_FALSE(nav.song_slides(settings, {std::nullopt, "hymns:3", std::nullopt}, std::nullopt, std::nullopt));
}

TEST_F(SlideBuildingTest, SubSlideIndexIsClampedAndBadBackgroundsAreNull) {
    // Built directly, without nav, to ask for a sub-slide index that doesn't exist.
    SongSlides loaded{content->songs["hymns:1"], std::nullopt, true};
    // v1 has sub-slides 0 to 2, so index 99 falls back to 2, and both the id and subIndex show the
    // index actually used.
    auto beyond = loaded.slide(0, 99, nullptr, false);
    EXPECT_EQ(beyond.id, "song-hymns:1-v1-sub-2");
    EXPECT_EQ(payload(beyond)["subIndex"], 2);
    EXPECT_EQ(read_background(std::string("{not json")), nullptr);
    EXPECT_EQ(read_background(std::nullopt), nullptr);
    // Valid JSON of another kind is kept: a background need not be an object.
    EXPECT_EQ(read_background(std::string("\"plain\"")), "plain");
}

TEST(SongChords, EachTwoLineSlideTakesTheChordsOverItsOwnLines) {
    struct Case {
        const char* name;
        const char* text;
        const char* chords;
        std::vector<std::optional<std::string>> per_slide;  // absent: no "chordsText"
    };
    // Chord lines are paired with text lines before blank text lines are dropped, so in the second
    // case "-" disappears along with the empty line it stood over. Chord lines that exist but are
    // empty differ from ones that are missing: "C\nG\n\n" leaves the second slide with an empty
    // string, while "C\nG" over five lines makes the later slides repeat the first pair.
    const Case cases[] = {
        {"lines in step", "a\nb\nc\nd", "C\nG\nAm\nF", {"C\nG", "Am\nF"}},
        {"a blank text line skips its chord line", "a\n\nb\nc\nd", "C\n-\nG\nAm\nF", {"C\nG", "Am\nF"}},
        {"a blank chord line stays empty", "a\nb\nc\nd", "\nG\nAm\nF", {"\nG", "Am\nF"}},
        {"leading spaces place chords, trailing ones go", "a\nb\nc", "  C  \n    G\t\nAm ", {"  C\n    G", "Am"}},
        {"trailing empty chord lines are dropped", "a\nb\nc\nd", "C\nG\n\n", {"C\nG", ""}},
        {"no chord lines there: the first pair", "1\n2\n3\n4\n5", "C\nG", {"C\nG", "C\nG", "C\nG"}},
        {"blank chords: none", "a\nb\nc", "  \n ", {std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SongSlides loaded{test::song_of("s", {part("p", "verse", c.text, std::string(c.chords))}), std::nullopt, true};
        // An assertion, because the loop below uses the expected count as slide indexes.
        ASSERT_EQ(loaded.sub_count(0), c.per_slide.size()) << c.name;
        for (std::size_t i = 0; i < c.per_slide.size(); ++i) {
            auto p = payload(loaded.slide(0, i, nullptr, false));
            if (c.per_slide[i]) EXPECT_EQ(p.value("chordsText", "<none>"), *c.per_slide[i]) << c.name << " #" << i;
            else EXPECT_FALSE(p.contains("chordsText")) << c.name << " #" << i;
        }
    }
}

class VerseSlidesTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeContent> content = std::make_shared<test::FakeContent>();
    AppNavigation nav{content};
    NavigationSettings settings;

    void SetUp() override {
        // Only RST+ has a book list, so titles and references must take their names from the main
        // translation.
        content->books["RST+"] = {{"JHN", "От Иоанна", "Ин"}};
        content->chapters[{"RST+", "JHN", 11}] = {{34, "И сказал: где вы положили его?"}, {35, "Иисус прослезился."}};
        // WEB has verse 35 but not 34, which allows a second translation that is present for one
        // verse and lacking for the other.
        content->chapters[{"WEB", "JHN", 11}] = {{35, "Jesus wept."}};
    }
    // The chapter is fixed at 11. The settings are read on each call, so a test can change them
    // between two calls.
    std::optional<std::vector<Slide>> verse(std::string book, std::uint32_t v) {
        return nav.verse_slides(settings, {std::move(book), 11, v}, std::nullopt);
    }
};

TEST_F(VerseSlidesTest, OneOrTwoTranslations) {
    auto single = verse("JHN", 35);
    ASSERT_TRUE(single && single->size() == 1);
    EXPECT_EQ((*single)[0].id, "bible-JHN-11-35");
    // One slide for the whole verse, so the id has no "-sub-" suffix and the reference no counter.
    // A background that was not given is written as null, not left out.
    EXPECT_EQ((*single)[0].payload,
              R"({"background":null,"bookCode":"JHN","chapter":11,"id":"bible-JHN-11-35","reference":"Ин 11:35 [RST+]",)"
              R"("subIndex":0,"subTotal":1,"text":"Иисус прослезился.","title":"От Иоанна 11:35",)"
              R"("translationCode":"RST+","type":"bible","verse":35})");
    settings.dual_translation = true;
    auto dual = verse("JHN", 35);
    ASSERT_TRUE(dual);
    EXPECT_EQ(payload((*dual)[0])["reference"], "Ин 11:35 [RST+ / WEB]");
    EXPECT_EQ(payload((*dual)[0])["secondaryText"], "Jesus wept.");
    EXPECT_EQ(payload((*dual)[0])["secondaryTranslationCode"], "WEB");
    // The second translation lacks verse 34: still a slide, without a second text.
    auto lacking = verse("JHN", 34);
    ASSERT_TRUE(lacking);
    EXPECT_FALSE(payload((*lacking)[0]).contains("secondaryText"));
    // The code of the second translation stays even when its text is missing, so the field alone
    // does not prove there is a second text.
    EXPECT_EQ(payload((*lacking)[0])["secondaryTranslationCode"], "WEB");
}

TEST_F(VerseSlidesTest, BooksAndMissingVerses) {
    // The book's names fall back to its code; the code is kept as asked.
    content->chapters[{"RST+", "jhn", 11}] = content->chapters[{"RST+", "JHN", 11}];
    // The fake content finds no book "jhn", but the chapter copied under that key does exist, so
    // the slide is built without the book's names.
    auto lower = verse("jhn", 35);
    ASSERT_TRUE(lower);
    EXPECT_EQ((*lower)[0].id, "bible-jhn-11-35");
    EXPECT_EQ(payload((*lower)[0])["title"], "jhn 11:35");
    EXPECT_EQ(payload((*lower)[0])["bookCode"], "jhn");
    // Two ways of finding no verse: here the chapter exists but lacks the verse, and in the next
    // line the book has no chapter at all.
    EXPECT_FALSE(verse("JHN", 36));
    EXPECT_FALSE(verse("MAT", 1));
}

TEST_F(VerseSlidesTest, LongVersesAreCutIntoNumberedChunks) {
    std::string text;
    // Each round adds a word and a space, so the text has 300 words and ends with a space.
    for (int i = 0; i < 300; ++i) text += "слово ";
    content->chapters[{"RST+", "JHN", 11}].push_back({36, text});
    settings.screen_width = 640;
    settings.screen_height = 480;
    auto slides = verse("JHN", 36);
    ASSERT_TRUE(slides);
    // The exact number of chunks is left open. What is checked is that the verse was cut at all
    // and that ids, counters and totals agree with the number of slides.
    ASSERT_GT(slides->size(), 1u);
    const auto n = std::to_string(slides->size());
    std::string joined;
    for (std::size_t i = 0; i < slides->size(); ++i) {
        auto p = payload((*slides)[i]);
        EXPECT_EQ((*slides)[i].id, "bible-JHN-11-36-sub-" + std::to_string(i));
        // Ids count from 0 and references from 1, so "-sub-0" goes with "(1/n)".
        EXPECT_EQ(p["reference"], "Ин 11:36 (" + std::to_string(i + 1) + "/" + n + ") [RST+]");
        EXPECT_EQ(p["subTotal"], slides->size());
        joined += (i ? " " : "") + p["text"].get<std::string>();
    }
    // Chunks are joined by one space, and the last lacks the space the verse ends with, so one is
    // added back. A lost, repeated or split word would break the match.
    EXPECT_EQ(joined + " ", text) << "the chunks together are the verse";
}

TEST(ContextContent, BooksIgnoreAsciiCaseAndChaptersPassThrough) {
    class OneBook final : public app::broadcast::BibleText {
    public:
        std::optional<std::vector<app::broadcast::BibleBook>> books(const std::string& t) override {
            if (t != "RST+") return std::nullopt;
            return std::vector<app::broadcast::BibleBook>{{"GEN", "Бытие", "Быт"}, {"JHN", "От Иоанна", "Ин"}};
        }
        std::vector<app::broadcast::BibleVerse> chapter_verses_strict(const std::string&, const std::string&,
                                                                      std::uint32_t c) override {
            // Returns the chapter number as the verse number, so the result shows that the
            // argument arrived: asking for chapter 3 gives verse 3.
            return {{c, "v"}};
        }
    };
    // No song is asked for in this test, so the first argument can be null.
    ContextNavigationContent content(nullptr, std::make_shared<OneBook>());
    // The book comes back with its own code "JHN", not the "jhn" that was asked for.
    EXPECT_EQ(content.book("RST+", "jhn"), (app::broadcast::BibleBook{"JHN", "От Иоанна", "Ин"}));
    EXPECT_FALSE(content.book("RST+", "MAT"));
    EXPECT_FALSE(content.book("XXX", "JHN"));
    EXPECT_EQ(content.chapter("RST+", "JHN", 3), (std::vector<app::broadcast::BibleVerse>{{3, "v"}}));
}

}  // namespace
}  // namespace orvane::host::navigation
