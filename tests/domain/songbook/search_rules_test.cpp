/*
 * Pins the search path from raw user input to ordered results. Text is normalized into lower-case
 * words parted by single spaces, and a request carries its query in that form along with a bounded
 * limit and a collection filter. The same form feeds the full-text prefix query and the matching
 * of a song's fields. Ranking then sorts the songs found, and a cheap pre-test on raw text is
 * checked against the normalizer, since it must never reject a text that would match.
 */
#include <gtest/gtest.h>

#include "domain/shared/text.hpp"
#include "domain/songbook/search.hpp"

namespace orvane::domain::songbook {
namespace {

TEST(NormalizeForSearch, FoldsCaseAndYoAndCollapsesSeparators) {
    // In "Ёлка, 2-я!" the letter ё becomes е, the comma with its space and the hyphen each become
    // one space, and the final mark leaves nothing behind. Only ё is folded this way: ѐ keeps its
    // accent.
    const std::pair<std::string, std::string> cases[] = {
        {"Ёлка, 2-я!", "елка 2 я"},
        {" -- ", ""},
        {"  Свят, свят,   свят  ", "свят свят свят"},
        {"ЁЖ ёж", "еж еж"},
        {"Псалом 12а", "псалом 12а"},
        {"İstanbul", "i stanbul"},  // İ lowers to i and a combining dot, which is no word character
        {"ΣΟΦΙΑ", "σοφια"},
        {"Ⅻ глава", "ⅻ глава"},
        {"Ѐ Ђ", "ѐ ђ"},
        {"«Аллилуйя»", "аллилуйя"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(normalize_for_search(in), want) << in;
}

TEST(FtsPrefixQuery, EveryWordAsAQuotedPrefix) {
    EXPECT_EQ(fts_prefix_query("блажен муж"), "\"блажен\"* \"муж\"*");
    EXPECT_EQ(fts_prefix_query("12а"), "\"12а\"*");
    // No words means no query at all, not an empty expression.
    EXPECT_EQ(fts_prefix_query(""), std::nullopt);
}

TEST(SearchRequestMake, DefaultsAndBounds) {
    struct Case {
        std::optional<std::uint64_t> limit;
        std::size_t want;
    };
    // An absent limit takes the default of 100, while given ones are clamped to 1..200: 0 becomes
    // 1 and 1000 becomes 200.
    for (auto c : {Case{std::nullopt, 100}, Case{0, 1}, Case{1000, 200}, Case{5, 5}, Case{200, 200}})
        EXPECT_EQ(SearchRequest::make("x", std::nullopt, std::nullopt, c.limit).limit, c.want);

    EXPECT_TRUE(SearchRequest::make("x", std::string("lyrics"), std::nullopt, {}).lyrics);
    EXPECT_FALSE(SearchRequest::make("x", std::string("Lyrics"), std::nullopt, {}).lyrics);
    EXPECT_EQ(SearchRequest::make(" Ёлка! ", std::nullopt, std::nullopt, {}).query, "елка");

    // A list with nothing but commas and spaces means no filter, not an empty one that would match
    // no collection.
    auto every = SearchRequest::make("x", std::nullopt, std::string(" , ,, "), {});
    EXPECT_EQ(every.collections, std::nullopt);
    EXPECT_TRUE(every.wants("anything"));

    // Items are trimmed when the list is parsed, but the lookup is exact, so " hymns" is not
    // found.
    auto two = SearchRequest::make("x", std::nullopt, std::string(" hymns , extra "), {});
    ASSERT_TRUE(two.collections);
    EXPECT_EQ(*two.collections, (std::set<std::string>{"hymns", "extra"}));
    EXPECT_TRUE(two.wants("hymns"));
    EXPECT_FALSE(two.wants("Hymns"));
    EXPECT_FALSE(two.wants(" hymns"));
}

Song song(std::string number, std::string title) {
    Song s;
    s.number = std::move(number);
    s.title = std::move(title);
    return s;
}

TEST(RankByRelevance, ExactNumberThenPrefixThenTitleBytes) {
    // For "12" the exact number leads. "12а" and "120" share the prefix rank and are ordered by
    // title, Бог before Велик. The rest follow by title too: "12" inside the title of song 5 earns
    // nothing.
    std::vector<Song> songs = {song("112", "Аллилуйя"), song("5", "Псалом 12"), song("120", "Велик"),
                               song("12а", "Бог"), song("12", "Свят")};
    rank_by_relevance(songs, "12");
    std::vector<std::string> order;
    for (const auto& s : songs) order.push_back(s.number);
    EXPECT_EQ(order, (std::vector<std::string>{"12", "12а", "120", "112", "5"}));

    // Equal keys keep their order; titles compare as bytes (upper-case Latin before lower case).
    std::vector<Song> ties = {song("1", "b"), song("2", "B"), song("3", "b")};
    rank_by_relevance(ties, "zzz");
    EXPECT_EQ(ties[0].number, "2");
    EXPECT_EQ(ties[1].number, "1");
    EXPECT_EQ(ties[2].number, "3");
}

TEST(SongMatches, TitleNumberAndLyricsOnlyWhenAsked) {
    Song s = song("12а", "Ёлка зимой");
    s.parts.push_back({"c-1-1", "verse", "1", "Свет Христов", std::nullopt});
    EXPECT_TRUE(s.matches("елка", false));
    EXPECT_TRUE(s.matches("12а", false));
    EXPECT_FALSE(s.matches("христов", false));
    EXPECT_TRUE(s.matches("свет христов", true));
    EXPECT_FALSE(s.matches("зимой свет", true));  // title and parts are not joined
}

}  // namespace
}  // namespace orvane::domain::songbook

namespace orvane::domain::songbook {
namespace {

// The pre-test may refuse a text only when no character of it lowers to the query's first
// character: checked for every character there is.
TEST(MayContainNormalized, NoCharacterThatLowersToTheFirstQueryCharacterIsMissed) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not characters and have no UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string raw;
        append_utf8(raw, cp);
        auto normalized = normalize_for_search(raw);
        if (normalized.empty()) continue;
        // Each character of the normalized text takes a turn as the query's first one; next_utf8
        // moves the position past it, so the slice holds exactly its bytes.
        for (std::size_t at = 0; at < normalized.size();) {
            std::size_t start = at;
            next_utf8(normalized, at);
            auto query = normalized.substr(start, at - start);
            ASSERT_TRUE(may_contain_normalized(raw, query)) << "U+" << std::hex << unsigned(cp);
        }
    }
    EXPECT_FALSE(may_contain_normalized("Слава Богу", "мир"));
    EXPECT_TRUE(may_contain_normalized("ЁЛКА", "елка"));
    // The Kelvin sign lowers to a plain k, so a pre-test that compared only ASCII letters would
    // miss it.
    EXPECT_TRUE(may_contain_normalized("\u212Aey", "key"));
}

}  // namespace
}  // namespace orvane::domain::songbook
