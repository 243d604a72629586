#include <gtest/gtest.h>

#include "domain/songbook/search.hpp"

namespace orvane::domain::songbook {
namespace {

TEST(NormalizeForSearch, FoldsCaseAndYoAndCollapsesSeparators) {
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
    EXPECT_EQ(fts_prefix_query(""), std::nullopt);
}

TEST(SearchRequestMake, DefaultsAndBounds) {
    struct Case {
        std::optional<std::uint64_t> limit;
        std::size_t want;
    };
    for (auto c : {Case{std::nullopt, 100}, Case{0, 1}, Case{1000, 200}, Case{5, 5}, Case{200, 200}})
        EXPECT_EQ(SearchRequest::make("x", std::nullopt, std::nullopt, c.limit).limit, c.want);

    EXPECT_TRUE(SearchRequest::make("x", std::string("lyrics"), std::nullopt, {}).lyrics);
    EXPECT_FALSE(SearchRequest::make("x", std::string("Lyrics"), std::nullopt, {}).lyrics);
    EXPECT_EQ(SearchRequest::make(" Ёлка! ", std::nullopt, std::nullopt, {}).query, "елка");

    auto every = SearchRequest::make("x", std::nullopt, std::string(" , ,, "), {});
    EXPECT_EQ(every.collections, std::nullopt);
    EXPECT_TRUE(every.wants("anything"));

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
