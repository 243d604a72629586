/*
 * Checks SongbookService on two fixtures: one reads and searches collections held in memory, the
 * other imports, edits and removes them through ports that answer as scripted. Each fixture leaves
 * the ports its tests do not need null, so a test must use the one that has its port. On the
 * reading side the tests follow how a limit is spent, how hits are ordered and how failures are
 * passed over. On the writing side they follow the order of checks, how port errors map to service
 * errors, and that the content revision rises only after a real change.
 */
#include "application/songbook/songbook_service.hpp"

#include <gtest/gtest.h>

#include <map>

namespace orvane::app::songbook {
namespace {

using domain::songbook::Collection;
using domain::songbook::SearchRequest;
using domain::songbook::Song;

// Collections in memory, in the title order given; records every call.
class MemorySource final : public SongbookSource {
public:
    struct Book {
        Collection info;
        std::vector<Song> songs;
        bool broken = false;  // every read fails
    };
    std::vector<Book> books;
    // Holds collections, song and search calls in order; songs() and collection() add nothing. A
    // search is noted with its limit, which makes visible how the service divides its total.
    std::vector<std::string> calls;

    std::vector<Collection> collections() override {
        calls.push_back("collections");
        std::vector<Collection> out;
        for (const auto& b : books) out.push_back(b.info);
        return out;
    }
    std::optional<Collection> collection(const std::string&) override { return std::nullopt; }
    Expected<std::vector<Song>, SourceError> songs(const std::string& id, bool) override {
        auto* b = find(id);
        // An unknown id and an unreadable collection are separate errors, and the service has to
        // keep them apart.
        if (!b) return fail(SourceError::collection_not_found());
        if (b->broken) return fail(SourceError::failed("Failed to query songs: disk I/O error"));
        return b->songs;
    }
    Expected<std::optional<Song>, SourceError> song(const std::string& id, const std::string& song_id) override {
        calls.push_back("song " + id);
        auto* b = find(id);
        if (!b) return fail(SourceError::collection_not_found());
        if (b->broken) return fail(SourceError::failed("Failed to open sqlite: broken"));
        // Matches the number or the id. Finding nothing is a success with an empty optional, not
        // an error; the service is the one that turns it into SongNotFound.
        for (const auto& s : b->songs)
            if (s.number == song_id || s.id == song_id) return std::optional<Song>(s);
        return std::optional<Song>{};
    }
    Expected<std::vector<Song>, SourceError> search(const std::string& id, const std::string& query, bool,
                                                    std::size_t limit) override {
        calls.push_back("search " + id + " " + std::to_string(limit));
        // The id must name one of the books, since the result is used directly. The searches below
        // use only ids that are in the list.
        auto* b = find(id);
        if (b->broken) return fail(SourceError::failed("broken"));
        std::vector<Song> hits;
        // Stops adding at the limit but keeps the stored order, so the hits are the first matches
        // and not the best ones.
        for (const auto& s : b->songs)
            if (hits.size() < limit && s.matches(query, false)) hits.push_back(s);
        return hits;
    }

private:
    // The pointer leads into books, so it is good only until a test assigns a new list.
    Book* find(const std::string& id) {
        for (auto& b : books)
            if (b.info.id == id) return &b;
        return nullptr;
    }
};

Song song(const std::string& collection, std::string number, std::string title) {
    Song s;
    // Built before number is moved from below; afterwards the string's value would be unspecified.
    // Collection "a" and number "2" give "a:2".
    s.id = collection + ":" + number;
    s.collection_id = collection;
    s.number = std::move(number);
    s.title = std::move(title);
    return s;
}

// The title repeats the id, so a test that lists its books alphabetically also has them in title
// order.
MemorySource::Book book(const std::string& id, std::vector<Song> songs, bool broken = false) {
    Collection c;
    c.id = id;
    c.title = id;
    return {c, std::move(songs), broken};
}

class SongbookServiceTest : public ::testing::Test {
protected:
    // Must stay above service: members are initialised in the order of declaration, and the
    // service takes this pointer when it is built.
    std::shared_ptr<MemorySource> source = std::make_shared<MemorySource>();
    SongbookService service{SongbookPorts{source, nullptr, nullptr, nullptr, nullptr}};
};

TEST_F(SongbookServiceTest, SongErrorsMapToTheServiceErrors) {
    source->books = {book("hymns", {song("hymns", "1", "Свят")}), book("bad", {}, true)};
    EXPECT_EQ(service.song("hymns", "1")->title, "Свят");
    EXPECT_EQ(service.song("hymns", "2").error().kind, SongbookError::Kind::SongNotFound);
    EXPECT_EQ(service.song("none", "1").error().kind, SongbookError::Kind::CollectionNotFound);
    // The source's own text has to arrive unchanged next to the mapped kind.
    auto failed = service.song("bad", "1");
    EXPECT_EQ(failed.error().kind, SongbookError::Kind::Failed);
    EXPECT_EQ(failed.error().message, "Failed to open sqlite: broken");
    EXPECT_EQ(service.songs("bad", "", false).error().message, "Failed to query songs: disk I/O error");
}

TEST_F(SongbookServiceTest, SongListFiltersByNormalisedTextAndLyricsOnlyWithParts) {
    auto tree = song("hymns", "1", "Ёлка");
    auto lyric = song("hymns", "2", "Свят");
    // The word stands only in the lyrics and in capitals, so this song is found only if parts are
    // searched and case is ignored.
    lyric.parts.push_back({"hymns-2-1", "verse", "1", "Наряжали ЁЛКУ", std::nullopt});
    source->books = {book("hymns", {tree, lyric, song("hymns", "3", "Другая")})};
    // A query of blanks filters nothing, so all three songs come back.
    EXPECT_EQ(service.songs("hymns", "   ", false)->size(), 3u);
    auto titles = [](const std::vector<Song>& list) {
        std::vector<std::string> t;
        for (const auto& s : list) t.push_back(s.title);
        return t;
    };
    // With false the lyrics take part and "Свят" is found through its verse; with true only
    // "Ёлка", which matches by title, is left.
    EXPECT_EQ(titles(*service.songs("hymns", "ёлк", false)), (std::vector<std::string>{"Ёлка", "Свят"}));
    EXPECT_EQ(titles(*service.songs("hymns", "ёлк", true)), (std::vector<std::string>{"Ёлка"}));
}

TEST_F(SongbookServiceTest, FindSongTakesTheFirstCollectionInTitleOrderPassingOverFailures) {
    // The first collection fails to open and must not end the search. Both b and c have a number
    // 12, and b wins because it is listed first.
    source->books = {book("a", {}, true), book("b", {song("b", "12", "B twelve")}),
                     book("c", {song("c", "12", "C twelve")})};
    auto found = service.find_song("12");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->collection_id, "b");
    EXPECT_EQ(service.find_song("99"), std::nullopt);
}

TEST_F(SongbookServiceTest, SearchSpendsTheLimitCollectionByCollectionThenRanks) {
    std::vector<Song> first, second;
    // Both collections have 80 matches, more together than the 100 that a request without a limit
    // allows.
    for (int i = 0; i < 80; ++i) first.push_back(song("a", std::to_string(100 + i), "Хвала " + std::to_string(i)));
    for (int i = 0; i < 80; ++i) second.push_back(song("b", std::to_string(200 + i), "хвала " + std::to_string(i)));
    source->books = {book("a", first), book("broken", {}, true), book("b", second), book("c", second)};
    auto hits = service.search(SearchRequest::make("хвала", std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(hits.size(), 100u);
    // a uses 80 of the 100, so 20 are left. The broken one is offered 20 and uses none, b takes
    // all 20, and c is not searched because nothing remains.
    EXPECT_EQ(source->calls, (std::vector<std::string>{"collections", "search a 100", "search broken 20",
                                                       "search b 20"}));
    // Ranked together: every hit is a title prefix, so the titles' bytes decide ("Х" < "х").
    EXPECT_EQ(hits.front().collection_id, "a");
    EXPECT_EQ(hits.back().collection_id, "b");
}

TEST_F(SongbookServiceTest, SearchHonoursTheFilterAndKeepsLyricsOrder) {
    // Song 2 is stored ahead of song 1, so sorting by number or by title would show in the result.
    source->books = {book("a", {song("a", "2", "b hymn"), song("a", "1", "a hymn")}),
                     book("b", {song("b", "3", "hymn")})};
    auto only_b = service.search(SearchRequest::make("hymn", std::nullopt, std::string("b"), std::nullopt));
    ASSERT_EQ(only_b.size(), 1u);
    EXPECT_EQ(only_b[0].collection_id, "b");

    auto lyrics = service.search(SearchRequest::make("hymn", std::string("lyrics"), std::nullopt, std::nullopt));
    std::vector<std::string> order;
    for (const auto& s : lyrics) order.push_back(s.id);
    EXPECT_EQ(order, (std::vector<std::string>{"a:2", "a:1", "b:3"}));  // not ranked
}

TEST_F(SongbookServiceTest, AnEmptyQueryOpensNothing) {
    source->books = {book("a", {song("a", "1", "x")})};
    // The query holds only spaces and punctuation and normalises to nothing. The empty call list
    // shows that not even the collections were listed.
    EXPECT_TRUE(service.search(SearchRequest::make(" ?! ", std::nullopt, std::nullopt, std::nullopt)).empty());
    EXPECT_TRUE(source->calls.empty());
}

// A store and archive that answer as told and record what reached them.
class ScriptedStore final : public SongbookStore {
public:
    Expected<std::optional<Collection>, domain::ModuleInstallError> answer = std::optional<Collection>(Collection{"x"});
    // Three answers are possible: true for removed, false for not there, and an error for a
    // removal that failed.
    Expected<bool, std::string> removed = true;
    std::vector<std::string> calls;

    Expected<std::optional<Collection>, domain::ModuleInstallError> install(const domain::ModuleName& id,
                                                                            std::string_view bytes,
                                                                            bool overwrite) override {
        // Notes the id after the service has settled it, and the size of the bytes, which is
        // enough to tell which data arrived: "install hymns 20 over".
        calls.push_back("install " + id.text() + " " + std::to_string(bytes.size()) + (overwrite ? " over" : ""));
        return answer;
    }
    Expected<bool, std::string> remove(const domain::ModuleName& id) override {
        calls.push_back("remove " + id.text());
        return removed;
    }
};

class ScriptedArchive final : public SongbookArchive {
public:
    // Refuses until a test sets an answer, and ignores the bytes it gets.
    Expected<std::string, std::string> answer = fail(std::string("В архиве нет базы сборника песен (.sng.sqlite3)"));
    Expected<std::string, std::string> extract_songbook_database(std::string_view) override { return answer; }
};

class CountingRevision final : public ContentRevision {
public:
    std::uint64_t revision() const override { return bumps; }
    void bump() override { ++bumps; }
    std::uint64_t bumps = 0;
};

// The length is given because the header ends in a NUL byte, where the plain constructor would
// stop after 15 characters. 16 header bytes and the 4 of "rest" make the 20 seen in the install
// records.
const std::string kSqlite = std::string("SQLite format 3\0", 16) + "rest";
// The escape \x04 ends at the "r", which is no hex digit. A letter from a to f in that place would
// be read as part of the number.
const std::string kZip = "PK\x03\x04rest";

class SongbookImportTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    std::shared_ptr<ScriptedArchive> archive = std::make_shared<ScriptedArchive>();
    std::shared_ptr<CountingRevision> revision = std::make_shared<CountingRevision>();
    // No source and no writer here: imports and removals need neither, and the test of song writes
    // builds its own service.
    SongbookService service{SongbookPorts{nullptr, nullptr, store, archive, revision}};
};

TEST_F(SongbookImportTest, ChecksRunInOrderAndEachFailureInstallsAndBumpsNothing) {
    using Kind = ImportError::Kind;
    struct Case {
        const char* what;
        ImportRequest request;
        Kind kind;
        std::string message;
    };
    // Named strings, because the requests hold only views of them; temporaries would be gone
    // before the loop runs.
    const std::string zip = kZip, empty, sqlite = kSqlite;
    // The first two rows also carry the bad id "..", yet they report the file error, so the file
    // is checked before the id.
    const Case cases[] = {
        {"no bytes, bad id too", {std::nullopt, std::string(".."), std::nullopt, false}, Kind::MissingFile, ""},
        {"empty", {std::nullopt, std::string(".."), std::string_view(empty), false}, Kind::EmptyFile, ""},
        {"a zip is no sqlite file", {std::string("a.zip"), std::nullopt, std::string_view(zip), false}, Kind::NotSqlite, ""},
        {"id", {std::nullopt, std::string("a..b"), std::string_view(sqlite), false}, Kind::InvalidCollectionId,
         "Имя модуля не может содержать '..'"},
    };
    for (const auto& c : cases) {
        auto result = service.import(c.request);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().kind, c.kind) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
    }
    // The store was never reached, so a failed check cannot leave a half-made collection behind.
    EXPECT_TRUE(store->calls.empty());
    EXPECT_EQ(revision->bumps, 0u);
}

TEST_F(SongbookImportTest, InstallErrorsMapAndOnlySuccessBumps) {
    using Kind = ImportError::Kind;
    using domain::ModuleInstallError;
    struct Case {
        Expected<std::optional<Collection>, ModuleInstallError> answer;
        Kind kind;
        std::string message;
    };
    // already_installed() carries no text, so the "hymns" in the first row is the id the service
    // adds. The last row is a store that reports success but hands back no collection, which
    // counts as Unreadable.
    const Case cases[] = {
        {fail(ModuleInstallError::already_installed()), Kind::CollectionExists, "hymns"},
        {fail(ModuleInstallError::invalid("Тип модуля `bible` — это не сборник песен")), Kind::InvalidModule,
         "Тип модуля `bible` — это не сборник песен"},
        {fail(ModuleInstallError::io("Не удалось записать модуль: disk full")), Kind::Io,
         "Не удалось записать модуль: disk full"},
        {std::optional<Collection>{}, Kind::Unreadable, ""},
    };
    // No id is given, so it comes from the file name: the folder and both endings go, and "hymns"
    // is left.
    ImportRequest request{std::string("dir/hymns.sng.sqlite3"), std::nullopt, std::string_view(kSqlite), true};
    for (const auto& c : cases) {
        store->answer = c.answer;
        auto result = service.import(request);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(result.error().message, c.message);
    }
    // Four failures, the unreadable result among them, and no bump.
    EXPECT_EQ(revision->bumps, 0u);

    Collection hymns{"hymns", "Гимны"};
    store->answer = std::optional<Collection>(hymns);
    EXPECT_EQ(service.import(request).value(), hymns);
    EXPECT_EQ(revision->bumps, 1u);
    EXPECT_EQ(store->calls.back(), "install hymns 20 over");
}

TEST_F(SongbookImportTest, AnArchiveIsUnpackedFirstAndAPlainFileGoesStraightThrough) {
    // The archive's text is kept, under the kind InvalidModule.
    auto refused = service.import_archive({kZip, std::string("hymns.zip"), std::nullopt, false});
    EXPECT_EQ(refused.error().kind, ImportError::Kind::InvalidModule);
    EXPECT_EQ(refused.error().message, "В архиве нет базы сборника песен (.sng.sqlite3)");
    EXPECT_TRUE(store->calls.empty());

    // This makes 25 bytes, against 8 in kZip and 20 in kSqlite, so the recorded size shows which
    // data was installed.
    archive->answer = kSqlite + "inner";
    EXPECT_TRUE(service.import_archive({kZip, std::string("hymns.zip"), std::nullopt, false}));
    // The file is named .zip but starts with the SQLite header, so the content decides and the
    // archive is not asked; going through it would have recorded 25. The given id wins over the
    // file name.
    EXPECT_TRUE(service.import_archive({kSqlite, std::string("x.zip"), std::string("plain"), false}));
    EXPECT_EQ(store->calls, (std::vector<std::string>{"install hymns 25", "install plain 20"}));

    // What comes out of an archive passes the same header check as a plain file.
    archive->answer = std::string("not a database");
    EXPECT_EQ(service.import_archive({kZip, std::string("y.zip"), std::nullopt, false}).error().kind,
              ImportError::Kind::NotSqlite);
    EXPECT_EQ(revision->bumps, 2u);
}

// Answers every write as told.
class ScriptedWriter final : public SongbookWriter {
public:
    // Shared by create and update, so one assignment sets the answer for both.
    Expected<Song, WriteError> stored = Song{};
    Expected<bool, WriteError> deleted = true;
    Expected<Song, WriteError> create_song(const std::string&, const domain::songbook::SongDraft&) override {
        return stored;
    }
    Expected<Song, WriteError> update_song(const std::string&, const std::string&,
                                           const domain::songbook::SongDraft&) override {
        return stored;
    }
    Expected<bool, WriteError> delete_song(const std::string&, const std::string&) override { return deleted; }
};

TEST_F(SongbookImportTest, SongWritesBumpOnlyWhenSomethingChanged) {
    auto writer = std::make_shared<ScriptedWriter>();
    // The fixture's service has no writer. This one uses the same revision, so the bumps are
    // counted in one place.
    SongbookService edits{SongbookPorts{nullptr, writer, store, archive, revision}};
    EXPECT_TRUE(edits.create_song("hymns", {}));
    EXPECT_TRUE(edits.update_song("hymns", "1", {}));
    EXPECT_TRUE(edits.delete_song("hymns", "1").value());
    EXPECT_EQ(revision->bumps, 3u);
    // A delete that found nothing succeeds with false, and must not bump because no content
    // changed.
    writer->deleted = false;
    EXPECT_FALSE(edits.delete_song("hymns", "1").value());
    writer->stored = fail(WriteError::number_taken("6"));
    writer->deleted = fail(WriteError::collection_not_found());
    EXPECT_EQ(edits.create_song("hymns", {}).error().kind, WriteError::Kind::NumberTaken);
    EXPECT_EQ(edits.update_song("hymns", "1", {}).error().message, "6");
    // Without value() this asks whether the call failed; the check on "hymns" further up asks what
    // a successful call returned.
    EXPECT_FALSE(edits.delete_song("hymns", "1"));
    EXPECT_EQ(revision->bumps, 3u);
}

TEST_F(SongbookImportTest, RemovalNormalisesTheIdAndMapsTheStoresAnswer) {
    // The blanks and the final dot go before the store is asked, and the caller gets back the id
    // that was really used.
    EXPECT_EQ(service.delete_collection("  hymns.").value(), "hymns");
    EXPECT_EQ(revision->bumps, 1u);
    // Refused before the store is reached, which is why the calls below hold no entry for it.
    EXPECT_EQ(service.delete_collection("..").error().kind, DeleteError::Kind::InvalidId);
    store->removed = false;
    auto missing = service.delete_collection("other");
    EXPECT_EQ(missing.error().kind, DeleteError::Kind::NotFound);
    EXPECT_EQ(missing.error().message, "other");
    // The fixture's store can fail in two ways: false becomes NotFound with the id as its message,
    // while an error becomes Failed.
    store->removed = fail(std::string("Не удалось удалить сборник: Is a directory (os error 21)"));
    EXPECT_EQ(service.delete_collection("dir").error().kind, DeleteError::Kind::Failed);
    EXPECT_EQ(store->calls, (std::vector<std::string>{"remove hymns", "remove other", "remove dir"}));
    // Still the one bump of the removal that worked.
    EXPECT_EQ(revision->bumps, 1u);
}

}  // namespace
}  // namespace orvane::app::songbook
