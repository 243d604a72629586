// Song create, update and delete through the running server (in process, port 0), checked in
// the answers and in the collection file on disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/app_server.hpp"
#include "support/http_client.hpp"
#include "support/raw_db.hpp"
#include "support/scratch_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Songs are created, changed and deleted over HTTP in a collection file that the fixture writes,
// and the results are read from the answers and straight from the database. Creating is lenient
// and replaces unusable values with defaults, while updating refuses them and must leave the file
// as it was. Several tests run their cases in sequence on one file, so the earlier requests decide
// what later ones find.
std::string schema_with_part_numbers() {
    std::string s = test::kFullSongbookSchema;
    // The schema must contain this exact text, spacing included, because the insert position is
    // computed from it.
    auto at = s.find("part_type TEXT,");
    s.insert(at + std::string("part_type TEXT,").size(), " part_number INTEGER,");
    return s;
}

// Lets a test compare the database before and after refused writes as raw bytes.
std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SongEditRoutesTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the collection appears while the server is already up.
    // Song 1 has two parts and one search row for each, song 2 has neither.
    void SetUp() override {
        file = test::write_collection(data.path(), "hymns", schema_with_part_numbers() + R"sql(
INSERT INTO info VALUES ('title', 'Гимны');
INSERT INTO songs (id, number, title, sort_number) VALUES (1, '5', 'Свят', 5), (2, '6', 'Другая', 6);
INSERT INTO song_parts (id, song_id, part_type, part_number, label, text, sort_order) VALUES
    (10, 1, 'verse', 1, 'Куплет 1', 'Свят, свят', 0), (11, 1, 'chorus', NULL, 'Припев', 'Аллилуйя', 1);
INSERT INTO song_fts (song_id, number, title, content) VALUES (1, '5', 'Свят', 'Свят, свят'), (1, '5', 'Свят', 'Аллилуйя');
)sql");
    }
    // DELETE is sent without a body or content type; the other methods go through the JSON helper.
    test::Reply send(const std::string& method, const std::string& target, const std::string& body = "") {
        if (method == "DELETE") return test::request(port, {method, target, {}, ""});
        return test::send_json(port, method, target, body);
    }
    // Opens the file anew for each query, so it sees what is on disk at that moment.
    std::vector<std::string> rows(const std::string& sql) { return test::RawDb(file).rows(sql); }

    orvane::testing::ScratchDir data;
    test::AppServer server{data.path(), false};
    std::uint16_t port = server.port();
    fs::path file;
};

TEST_F(SongEditRoutesTest, CreateReadsTheDraftLeniently) {
    struct Case {
        const char* body;
        const char* number;
        const char* title;
        // Parts are taken all or none: one entry without an `id`, or with a number as
        // `chordsText`, empties the whole list. A null `chordsText` is accepted, and a part may
        // also be an array in the order id, type, label, text, chords.
        std::size_t parts;
    };
    // Songs without a usable number share a placeholder, and the counter grows with those already
    // stored: `{}` gets the bare one, the array gets (2). The 7 and 1.5 are kept as numbers and do
    // not count, so `true` gets (3) and the last case (6).
    const Case cases[] = {
        {"{}", "б/н", "Без названия", 0},
        {"[1, 2]", "б/н (2)", "Без названия", 0},
        {R"({"number": 7, "title": "Семь", "default_flow": "x"})", "7", "Семь", 0},
        {R"({"number": true, "title": 5})", "б/н (3)", "Без названия", 0},
        {R"({"number": 1.5, "parts": {"id": ""}})", "1.5", "Без названия", 0},
        {R"({"parts": [{"id": "", "type": "verse", "label": "1", "text": "a"}, {"type": "verse", "label": "2", "text": "b"}]})",
         "б/н (4)", "Без названия", 0},
        {R"({"parts": [{"id": "", "type": "verse", "label": "1", "text": "a", "chordsText": 5}]})", "б/н (5)",
         "Без названия", 0},
        {R"({"parts": [{"id": "", "type": "verse", "label": "1", "text": "a", "chordsText": null, "chords_text": "C"},
                       ["", "chorus", "Припев", "b", "Am"]]})", "б/н (6)", "Без названия", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto reply = send("POST", "/api/v1/songs/hymns", c.body);
        ASSERT_EQ(reply.status, 201u) << reply.body;
        auto song = json::parse(reply.body);
        EXPECT_EQ(song["number"], c.number);
        EXPECT_EQ(song["title"], c.title);
        // The answer gives the collection's title, not the id used in the path.
        EXPECT_EQ(song["collection"], "Гимны");
        EXPECT_FALSE(song.contains("defaultFlow"));
        EXPECT_EQ(song["parts"].size(), c.parts);
    }
    // The encoded target is "б/н (6)". Its slash is sent as %2F and must not split the path into
    // another segment.
    auto last = json::parse(send("GET", "/api/v1/songs/hymns/%D0%B1%2F%D0%BD%20(6)").body);
    // The snake_case `chords_text` is ignored, so "C" does not turn up in place of the null.
    EXPECT_FALSE(last["parts"][0].contains("chordsText"));
    EXPECT_EQ(last["parts"][1]["chordsText"], "Am");
}

TEST_F(SongEditRoutesTest, UpdateAnswersAndItsRefusals) {
    // The target names row 1 of `hymns`, and the part id ends in that part's row id, 11. Part 10
    // is not in the list, so it is deleted, while part 11 is kept and changed.
    auto ok = send("PUT", "/api/v1/songs/hymns/hymns:1",
                   R"({"number": "5", "title": " Свят! ", "key": "G", "parts": [
                         {"id": "hymns-1-11", "type": "chorus", "label": "Припев 2", "text": "Аллилуйя!"}]})");
    ASSERT_EQ(ok.status, 200u) << ok.body;
    auto song = json::parse(ok.body);
    EXPECT_EQ(song["title"], "Свят!");
    EXPECT_EQ(song["key"], "G");
    EXPECT_EQ(song["parts"], json::parse(R"([{"id": "hymns-1-11", "type": "chorus", "label": "Припев 2", "text": "Аллилуйя!"}])"));
    // The search rows are rewritten along with the parts: the two from the setup become one with
    // the new text.
    EXPECT_EQ(rows("SELECT content FROM song_fts WHERE song_id = 1"), std::vector<std::string>{"Аллилуйя!"});

    // Taken after the successful update, so the comparison below covers the refusals alone.
    const auto before = file_bytes(file);
    struct Case {
        const char* what;
        const char* target;
        const char* body;
        unsigned status;
        std::string answer;
    };
    // " 6 " is trimmed and collides with song 2. The path /6 is not found although a song has that
    // number, because writes look up the row id, which is 2. The index in `parts[1]` counts from
    // zero.
    const Case cases[] = {
        {"number of another song", "/api/v1/songs/hymns/1", R"({"number": " 6 "})", 409,
         R"({"error":"number_taken","message":"Песня с номером «6» уже есть в сборнике"})"},
        {"no such song", "/api/v1/songs/hymns/hymns:99", "{}", 404, R"({"error":"song_not_found"})"},
        {"a number is no row id for writes", "/api/v1/songs/hymns/6", "{}", 404, R"({"error":"song_not_found"})"},
        {"no such collection", "/api/v1/songs/psalms/1", "{}", 404, R"({"error":"collection_not_found"})"},
        {"parts not a list", "/api/v1/songs/hymns/1", R"({"parts": {}})", 422,
         "Failed to deserialize the JSON body into the target type: parts: invalid type, expected a sequence"},
        {"one part unreadable", "/api/v1/songs/hymns/1",
         R"({"parts": [{"id": "hymns-1-11", "type": "chorus", "label": "x", "text": "y"}, {"id": "", "type": "verse", "text": "z"}]})",
         422, "Failed to deserialize the JSON body into the target type: parts[1]: missing field `label`"},
        {"not JSON", "/api/v1/songs/hymns/1", "{", 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = send("PUT", c.target, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (!c.answer.empty()) EXPECT_EQ(reply.body, c.answer);
    }
    EXPECT_EQ(file_bytes(file), before);
    // SQLite creates a missing file when it opens one for writing by default, so the unknown
    // collection must be refused without that.
    EXPECT_FALSE(fs::exists(data.path() / "songbook_modules" / "psalms.sng.sqlite3"));

    // A body without "parts" is the song's whole new part list: none.
    ASSERT_EQ(send("PUT", "/api/v1/songs/hymns/1", R"({"parts": null})").status, 200u);
    // Part 11 was still there after the update above, so an empty result means this request
    // removed it.
    EXPECT_TRUE(rows("SELECT id FROM song_parts WHERE song_id = 1").empty());
}

TEST_F(SongEditRoutesTest, DeleteAndItsNotFoundAnswers) {
    EXPECT_EQ(send("DELETE", "/api/v1/songs/hymns/hymns:1").body, R"({"success":true})");
    // Song 2 has no parts or search rows, so both tables must be completely empty.
    EXPECT_TRUE(rows("SELECT id FROM song_parts").empty());
    EXPECT_TRUE(rows("SELECT song_id FROM song_fts").empty());
    auto again = send("DELETE", "/api/v1/songs/hymns/hymns:1");
    EXPECT_EQ(again.status, 404u);
    // A repeated delete says `not_found`, whereas an update of a missing song says
    // `song_not_found`.
    EXPECT_EQ(again.body, R"({"error":"not_found"})");
    auto missing = send("DELETE", "/api/v1/songs/psalms/1");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, R"({"error":"collection_not_found"})");
    EXPECT_EQ(rows("SELECT id FROM songs"), std::vector<std::string>{"2"});
}

TEST_F(SongEditRoutesTest, TheCollectionPathsOfferNoGet) {
    // The path has the shape of a song read, and `hymns` exists, so the 405 shows that it was not
    // taken for one.
    auto reply = test::get(port, "/api/v1/songs/collections/hymns");
    EXPECT_EQ(reply.status, 405u);
    EXPECT_EQ(test::get(port, "/api/v1/songs/collections/import").status, 405u);
}

}  // namespace
}  // namespace orvane::host
