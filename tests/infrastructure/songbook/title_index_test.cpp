/*
 * Checks the two halves of title search caching on their own: an index that finds songs by a piece
 * of their number or title, and a cache that keeps an index and a collection record for a file. An
 * entry is handed out only for the stamp it was stored under. The stamp combines the state of the
 * file with what the cache reports from changes(), so edits from outside and calls of changed()
 * both put older entries out of use.
 */
#include "infrastructure/songbook/title_index.hpp"

#include <gtest/gtest.h>

#include "infrastructure/temp_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::infra::songbook {
namespace {

TEST(TitleIndex, FindsTheFirstSongsHoldingTheQueryInTheirOrder) {
    TitleIndex index;
    // The songs are added in neither id nor number order, so the result 7, 3, 9, 4 can come only
    // from the order of adding.
    index.add(7, "12", "свят");
    index.add(3, "112", "аллилуия");
    index.add(9, "5", "псалом 12");
    index.add(4, "12а", "бог");
    struct Case {
        std::string query;
        std::size_t limit;
        std::vector<std::int64_t> ids;
    };
    // With limit 2 the query 12 stops after songs 7 and 3, although 9 and 4 match as well. The
    // empty query matches every song, so limit 3 gives the first three.
    const Case cases[] = {
        {"12", 10, {7, 3, 9, 4}},
        {"12", 2, {7, 3}},
        {"12а", 10, {4}},
        {"алл", 10, {3}},
        {"", 3, {7, 3, 9}},
        // A song is found once however often it matches, and a match never joins number and title.
        {"1", 10, {7, 3, 9, 4}},
        {"12 свят", 10, {}},
        {"12\nсвят", 10, {}},
        {"бог", 0, {}},
        {"нет", 10, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(index.find(c.query, c.limit), c.ids) << c.query << " " << c.limit;
}

TEST(TitleIndexCache, AnIndexServesOnlyTheStampItWasBuiltFor) {
    test::TempDir dir;
    auto file = dir.path() / "hymns.sng.sqlite3";
    test::run_sql(file, "CREATE TABLE songs (id INTEGER PRIMARY KEY, title TEXT); INSERT INTO songs VALUES (1, 'a');");
    TitleIndexCache cache;
    auto stamp = stamp_file(file, cache.changes(file));
    ASSERT_TRUE(stamp);
    // Two stamps of an unchanged file must be equal, or a stored entry could not be found again.
    EXPECT_EQ(stamp_file(file, cache.changes(file)), stamp);
    cache.store(file, *stamp, std::make_shared<TitleIndex>());
    cache.store_record(file, *stamp, domain::songbook::Collection{.id = "hymns"});
    EXPECT_TRUE(cache.find(file, *stamp));
    EXPECT_EQ(cache.find_record(file, *stamp).value_or(domain::songbook::Collection{}).id, "hymns");

    // Our own change, before anything read from the state it left is stored.
    cache.changed(file);
    // The file has not been touched, so its size and time still fit the old stamp; the call of
    // changed() alone must make it useless.
    EXPECT_FALSE(cache.find(file, *stamp));
    EXPECT_FALSE(cache.find_record(file, *stamp));
    // Plays a reader that took its stamp before the change and finished after it. Accepting its
    // index would bring the old titles back.
    cache.store(file, *stamp, std::make_shared<TitleIndex>());
    cache.store_record(file, *stamp, domain::songbook::Collection{});
    EXPECT_FALSE(cache.find(file, *stamp)) << "an index built before the change is refused";
    EXPECT_FALSE(cache.find_record(file, *stamp));

    // A change from outside: the file's size or time differs.
    auto now = stamp_file(file, cache.changes(file));
    cache.store(file, *now, std::make_shared<TitleIndex>());
    test::run_sql(file, "INSERT INTO songs SELECT id + 1, title FROM songs;");
    auto after = stamp_file(file, cache.changes(file));
    ASSERT_TRUE(after);
    EXPECT_NE(after, now);
    // The stored index belongs to the earlier stamp, so asking with the new one must miss.
    EXPECT_FALSE(cache.find(file, *after));

    cache.store(file, *after, std::make_shared<TitleIndex>());
    // With no files to keep, even an entry whose stamp is still current is dropped.
    cache.keep_only({});
    EXPECT_FALSE(cache.find(file, *after));
    EXPECT_FALSE(stamp_file(dir.path() / "missing.sng.sqlite3", 0));
}

}  // namespace
}  // namespace orvane::infra::songbook
