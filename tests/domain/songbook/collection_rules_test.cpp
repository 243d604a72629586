/*
 * Pins how songbook ids, module names and module metadata are derived, mostly through tables of
 * input and expected result that one loop runs. Song and part ids are composed first, then a
 * module name is chosen from an explicit id or a file name. The last tests feed key-value metadata
 * to the module check and to the description that fills its gaps. A refusal comes back as the
 * Russian message shown to the user, so changing a text breaks a test.
 */
#include <gtest/gtest.h>

#include "domain/songbook/collection.hpp"
#include "domain/songbook/song.hpp"

namespace orvane::domain::songbook {
namespace {

TEST(SongIds, CompositeFormsAndPrefixStripping) {
    EXPECT_EQ(song_id("hymns", 12), "hymns:12");
    EXPECT_EQ(song_id("hymns", -3), "hymns:-3");
    EXPECT_EQ(part_id("hymns", 12, 40), "hymns-12-40");
    // The prefix goes only when the exact, case-sensitive collection id is directly followed by a
    // colon. "hymns2:5" therefore stays whole, while "hymns:" leaves an empty string.
    const std::pair<std::string, std::string> strip[] = {
        {"hymns:12", "12"}, {"12", "12"}, {"Hymns:12", "Hymns:12"}, {"hymns:", ""}, {"hymns2:5", "hymns2:5"},
    };
    for (const auto& [in, want] : strip) EXPECT_EQ(strip_collection_prefix("hymns", in), want) << in;
}

TEST(CollectionIdFrom, ExplicitIdUnlessBlankThenTheFileNameStem) {
    struct Case {
        std::optional<std::string> id, file;
        std::string want;
        bool ok;
    };
    // An id of spaces counts as absent and the file name takes over. The ".sng.sqlite3" ending is
    // cut from an explicit id too, and "../x" is reduced to "x", while "a..b" is refused.
    const Case cases[] = {
        {"   ", "Гимны.sng.sqlite3", "Гимны", true},
        {"new.sng.sqlite3", "other.sng.sqlite3", "new", true},
        {"../x", std::nullopt, "x", true},
        {std::nullopt, "Hymns.zip", "Hymns", true},
        {std::nullopt, "my.sng.sqlite3", "my", true},
        {"a..b", std::nullopt, "Имя модуля не может содержать '..'", false},
        {std::nullopt, std::nullopt, "Пустое или слишком длинное имя модуля", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value_or("-") + " / " + c.file.value_or("-"));
        auto got = collection_id_from(c.id, c.file);
        if (c.ok) {
            // A fatal check, because std::get throws when the variant holds the error text.
            ASSERT_TRUE(std::holds_alternative<ModuleName>(got));
            EXPECT_EQ(std::get<ModuleName>(got).text(), c.want);
        } else {
            EXPECT_EQ(std::get<std::string>(got), c.want);
        }
    }
    EXPECT_EQ(std::get<ModuleName>(sanitize_module_id("  hymns.")).text(), "hymns");
}

TEST(ModuleInfoCheck, NeedsSongsAndASongbookType) {
    ModuleInfo none;
    EXPECT_EQ(none.check_module(true), std::nullopt);
    EXPECT_EQ(none.check_module(false), "В файле нет таблицы `songs` — это не сборник песен");
    ModuleInfo bible;
    bible.set("module_type", "bible");
    EXPECT_EQ(bible.check_module(true), "Тип модуля `bible` — это не сборник песен");
    ModuleInfo capital;
    capital.set("module_type", "Songbook");
    // The optional carries the error, so a true value here means refusal: the type is compared
    // with its case.
    EXPECT_TRUE(capital.check_module(true));
    ModuleInfo songbook;
    songbook.set("module_type", "songbook");
    EXPECT_EQ(songbook.check_module(true), std::nullopt);
}

TEST(ModuleInfoDescribe, FallsBackPerFieldAndCountsOnlyWithoutAUsableCount) {
    struct Case {
        std::optional<std::string> songs_count;
        std::uint32_t want;
        bool counted;
    };
    // 17 is what the counting callback returns, so it marks the fallback. A leading plus is
    // accepted but a leading space is not, and 4294967295 is the last value that fits 32 bits; one
    // more is counted instead.
    const Case cases[] = {
        {std::nullopt, 17, true}, {"250", 250, false}, {"+7", 7, false},   {" 250", 17, true},
        {"-1", 17, true},         {"abc", 17, true},   {"4294967296", 17, true}, {"4294967295", 4294967295u, false},
        {"", 17, true},           {"+", 17, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.songs_count.value_or("absent"));
        ModuleInfo info;
        if (c.songs_count) info.set("songs_count", *c.songs_count);
        // Shows whether the callback ran at all: a usable stored count must spare the caller the
        // counting.
        bool counted = false;
        auto got = info.describe("my_songs", "my_songs.sng.sqlite3", [&] {
            counted = true;
            return 17u;
        });
        EXPECT_EQ(got.songs_count, c.want);
        EXPECT_EQ(counted, c.counted);
    }

    ModuleInfo empty;
    auto plain = empty.describe("my_songs", "my_songs.sng.sqlite3", [] { return 0u; });
    // With no metadata the title is the id with underscores turned into spaces, the short name is
    // the id itself and the language is "ru".
    EXPECT_EQ(plain, (Collection{"my_songs", "my songs", "my_songs", "ru", "my_songs.sng.sqlite3", std::nullopt, 0}));

    ModuleInfo given;
    // A key that is present but empty differs from an absent one: except for the title, the empty
    // value is kept.
    given.set("title", "");
    given.set("short_name", "");
    given.set("language", "");
    given.set("description", "");
    auto blank = given.describe("my_songs", "f", [] { return 0u; });
    EXPECT_EQ(blank.title, "my songs");  // an empty title falls back to the id
    EXPECT_EQ(blank.short_name, "");
    EXPECT_EQ(blank.language, "");
    EXPECT_EQ(blank.description, "");
    EXPECT_EQ(given.songs_title("my_songs"), "");  // while the songs keep the empty title
    EXPECT_EQ(empty.songs_title("my_songs"), "my_songs");

    ModuleInfo twice;
    twice.set("title", "Old");
    twice.set("title", "New");
    EXPECT_EQ(twice.get("title"), "New");
}

}  // namespace
}  // namespace orvane::domain::songbook
