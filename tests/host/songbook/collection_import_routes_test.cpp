// Collection upload and removal through the running server, with real multipart bodies and the
// files on disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/app_server.hpp"
#include "support/form_body.hpp"
#include "support/http_client.hpp"
#include "support/raw_socket.hpp"
#include "support/scratch_dir.hpp"
#include "support/songbook_files.hpp"

namespace orvane::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FormPart;

// Songbook files are built as small SQLite databases, sent to a running server as multipart forms,
// and then compared byte for byte with what lies in the songbook folder. The fixture's helpers
// wrap the upload, the removal and the folder listing, so a test can check the answer and the disk
// after the same request. Refusals have to leave an already installed file untouched and add
// nothing beside it. The last test starts its own server, because its files must be in place
// before the start.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A songbook file's bytes, titled, written in a folder of its own.
std::string songbook(const std::string& title, const std::string& extra_sql = "") {
    // Lives until the function returns, and the bytes are read before its destructor runs.
    orvane::testing::ScratchDir scratch;
    auto file = scratch.path() / "x.db";
    test::run_sql(file, extra_sql + "CREATE TABLE info (name, value); INSERT INTO info VALUES ('title', '" + title +
                            "');CREATE TABLE songs (id INTEGER PRIMARY KEY, number, title, sort_number);");
    return read_bytes(file);
}

// Both optional members stay empty, which makes this an ordinary field and not a file.
FormPart field(std::string name, std::string value) { return {std::move(name), std::nullopt, std::nullopt, std::move(value)}; }

class CollectionImportTest : public ::testing::Test {
protected:
    fs::path folder() const { return data.path() / "songbook_modules"; }
    std::set<std::string> files() const {
        std::set<std::string> names;
        // Iterating a missing folder would throw, so a folder not yet created counts as empty.
        if (fs::exists(folder()))
            for (const auto& e : fs::directory_iterator(folder())) names.insert(e.path().filename().string());
        return names;
    }
    // `closed` = false sends the form without its end, to imitate an upload that breaks off.
    test::Reply upload(const std::vector<FormPart>& parts, bool closed = true) {
        return test::request(port, {"POST", "/api/v1/songs/collections/import",
                                    {{"Content-Type", test::kFormContentType}}, test::form_body(parts, closed)});
    }
    // The id goes into the path unescaped, so callers write `%20` and the like themselves.
    test::Reply remove(const std::string& id) {
        return test::request(port, {"DELETE", "/api/v1/songs/collections/" + id, {}, ""});
    }

    // The order of these three matters: the server needs the data path, and `port` is read from
    // the server.
    orvane::testing::ScratchDir data;
    test::AppServer server{data.path(), false};
    std::uint16_t port = server.port();
};

TEST_F(CollectionImportTest, AnUploadInstallsAndAnswersTheCollection) {
    // WAL mode is recorded in the database file itself, and opening such a file can create side
    // files next to it. The folder listing below shows that the install leaves none.
    auto bytes = songbook("Гимны", "PRAGMA journal_mode = WAL;");
    auto reply = upload({field("note", "ignored"), test::file_part("dir/hymns.sng.sqlite3", bytes), field("other", "x")});
    ASSERT_EQ(reply.status, 200u) << reply.body;
    // The directory part of the sent name is dropped, and the id is the rest without
    // ".sng.sqlite3". The title comes from `info`, which has no language row here, yet the answer
    // says "ru".
    EXPECT_EQ(reply.body, R"({"collection":{"fileName":"hymns.sng.sqlite3","id":"hymns","language":"ru",)"
                          R"("shortName":"hymns","songsCount":0,"title":"Гимны"},"message":"Сборник Гимны установлен",)"
                          R"("success":true})");
    // The upload is stored as it came: reading its title and counting its songs must not change a
    // byte.
    EXPECT_EQ(read_bytes(folder() / "hymns.sng.sqlite3"), bytes);
    EXPECT_EQ(files(), std::set<std::string>{"hymns.sng.sqlite3"});
    EXPECT_EQ(json::parse(test::get(port, "/api/v1/songs/collections").body)[0]["id"], "hymns");
}

TEST_F(CollectionImportTest, EveryRefusalAnswersAndLeavesNothingBehind) {
    const auto installed = songbook("Старый");
    fs::create_directories(folder());
    // The folder must exist first, as a stream does not create it. The temporary stream closes at
    // the end of the statement, so the file is complete before the first upload.
    std::ofstream(folder() / "taken.sng.sqlite3", std::ios::binary) << installed;
    struct Case {
        const char* what;
        std::vector<FormPart> parts;
        unsigned status;
        std::string body;
    };
    // A ZIP signature padded with zeros. The Bible module route unpacks archives, while this one
    // refuses them.
    const std::string zip = "PK\x03\x04" + std::string(40, '\0');
    // "TRUE" does not count as consent, so that case ends in 409. " true\\r\\n" does once trimmed,
    // so the case without a songs table puts the installed file at stake, and a bad replacement
    // must still leave it alone.
    const Case cases[] = {
        {"no file", {field("collectionId", "x"), field("overwrite", "true")}, 400,
         R"({"error":"missing_file","message":"Приложите файл сборника в поле `file`"})"},
        {"empty file", {test::file_part("x.sng.sqlite3", "")}, 400,
         R"({"error":"empty_file","message":"Загруженный файл пуст"})"},
        {"a zip archive", {test::file_part("x.zip", zip)}, 400,
         R"j({"error":"not_a_songbook_module","message":"Файл не является сборником песен (.sng.sqlite3)"})j"},
        {"bad id", {field("collectionId", "a..b"), test::file_part("x.sng.sqlite3", songbook("x"))}, 400,
         R"({"error":"invalid_collection_id","message":"Имя модуля не может содержать '..'"})"},
        {"installed, no overwrite", {test::file_part("taken.sng.sqlite3", songbook("Новый")), field("overwrite", "TRUE")}, 409,
         R"({"collectionId":"taken","error":"collection_exists","message":"Сборник taken уже установлен"})"},
        {"no songs table", {field("overwrite", " true\r\n"),
                            test::file_part("taken.sng.sqlite3", [] {
                                // The lambda is called on the spot, and its directory lives until
                                // the bytes have been read. The table is named `songs2`, so a
                                // check that matched just the start of the name would let it
                                // through.
                                orvane::testing::ScratchDir s;
                                test::run_sql(s.path() / "y", "CREATE TABLE songs2 (id);");
                                return read_bytes(s.path() / "y");
                            }())}, 400,
         R"({"error":"not_a_songbook_module","message":"В файле нет таблицы `songs` — это не сборник песен"})"},
        {"a form cut short in the file", {test::file_part("x.sng.sqlite3", songbook("x"))}, 400, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wording of `what` has an effect here: the case that contains "cut short" is sent
        // unclosed. Rewording it would turn the case into a valid upload.
        bool cut = std::string(c.what).find("cut short") != std::string::npos;
        auto reply = upload(c.parts, !cut);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (!c.body.empty()) EXPECT_EQ(reply.body, c.body);
        if (cut)
            EXPECT_EQ(json::parse(reply.body),
                      json::parse(R"({"error":"invalid_multipart","message":"Не удалось прочитать файл сборника: )"
                                  R"(Error parsing `multipart/form-data` request"})"));
        // Checked inside the loop, so the trace names the case that damaged or added a file.
        EXPECT_EQ(read_bytes(folder() / "taken.sng.sqlite3"), installed);
        EXPECT_EQ(files(), std::set<std::string>{"taken.sng.sqlite3"});
    }
}

TEST_F(CollectionImportTest, FormFieldsChooseTheIdAndTheOverwrite) {
    const auto old_bytes = songbook("Старый");
    ASSERT_EQ(upload({test::file_part("hymns.sng.sqlite3", old_bytes)}).status, 200u);
    struct Case {
        const char* overwrite;
        bool replaces;
    };
    // Values are trimmed of spaces, tabs and line ends, then compared with case kept: "\\ttrue "
    // replaces the file, "True" does not.
    const Case cases[] = {{"TRUE", false}, {"false", false}, {"True", false}, {" yes\r\n", true}, {"1", true}, {"\ttrue ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overwrite);
        // The title includes the case's value, so the new bytes differ from the old ones and from
        // those of other cases.
        auto new_bytes = songbook(std::string("Новый ") + c.overwrite);
        auto reply = upload({test::file_part("hymns.sng.sqlite3", new_bytes), field("overwrite", c.overwrite)});
        EXPECT_EQ(reply.status, c.replaces ? 200u : 409u) << reply.body;
        EXPECT_EQ(read_bytes(folder() / "hymns.sng.sqlite3"), c.replaces ? new_bytes : old_bytes);
        if (c.replaces) {
            // Puts the old file back, so the next case starts from the same state and can compare
            // with `old_bytes`.
            ASSERT_EQ(upload({test::file_part("hymns.sng.sqlite3", old_bytes), field("overwrite", "1")}).status, 200u);
        }
    }

    // "code" and "collectionId" share one value, the later wins; a blank one falls back to the
    // file's name.
    EXPECT_EQ(upload({field("code", "first"), field("collectionId", "second"), test::file_part("f.sng.sqlite3", old_bytes)}).status, 200u);
    EXPECT_EQ(upload({field("collectionId", "  "), test::file_part("from_name.sqlite3", old_bytes)}).status, 200u);
    // Here the path part is dropped and "up" remains, unlike "a..b", which is refused. The file's
    // name "x" needs no extension.
    EXPECT_EQ(upload({field("collectionId", "../up"), test::file_part("x", old_bytes)}).status, 200u);
    EXPECT_EQ(files(), (std::set<std::string>{"hymns.sng.sqlite3", "second.sng.sqlite3", "from_name.sng.sqlite3",
                                              "up.sng.sqlite3"}));
}

TEST_F(CollectionImportTest, ABodyThatIsNoFormOrTooLargeIsRefusedBeforeAnythingIsWritten) {
    auto json_body = test::send_json(port, "POST", "/api/v1/songs/collections/import", "{}");
    EXPECT_EQ(json_body.status, 400u);
    EXPECT_EQ(json_body.body, "Invalid `boundary` for `multipart/form-data` request");

    // The boundary is declared but does not occur in the body. The message speaks of the form,
    // while an upload cut inside the file speaks of the file.
    auto broken = test::request(port, {"POST", "/api/v1/songs/collections/import",
                                       {{"Content-Type", test::kFormContentType}}, "no delimiter here"});
    EXPECT_EQ(broken.status, 400u);
    EXPECT_EQ(json::parse(broken.body)["message"],
              "Не удалось разобрать форму загрузки: Error parsing `multipart/form-data` request");

    // A declared length over the cap is answered before a byte of the body is sent.
    test::RawSocket socket(port);
    ASSERT_TRUE(socket.connected());
    // One byte over 320 MiB is declared and no body follows, so the answer has to come from the
    // headers.
    socket.send("POST /api/v1/songs/collections/import HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + test::kFormContentType +
                "\r\nContent-Length: 335544321\r\n\r\n");
    auto answer = socket.read_until("}", std::chrono::seconds(10));
    EXPECT_NE(answer.find("HTTP/1.1 400"), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"("error":"invalid_multipart")"), std::string::npos) << answer;
    // Stricter than an empty listing: the folder must not even have been created.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(CollectionImportTest, AFolderThatCannotBeMadeIsAnInternalError) {
    // A regular file occupies the folder's path, so creating the directory fails.
    std::ofstream(folder()) << "a file where the folder belongs";
    auto reply = upload({test::file_part("x.sng.sqlite3", songbook("x"))});
    EXPECT_EQ(reply.status, 500u);
    auto body = json::parse(reply.body);
    EXPECT_EQ(body["error"], "internal_error");
    // `rfind` with position 0 tests for a prefix; the text after the colon is left open.
    EXPECT_EQ(body["message"].get<std::string>().rfind("Не удалось создать каталог модулей: ", 0), 0u) << reply.body;
}

TEST_F(CollectionImportTest, RemovalAnswersWithTheNormalisedId) {
    ASSERT_EQ(upload({test::file_part("hymns.sng.sqlite3", songbook("Гимны"))}).status, 200u);
    struct Case {
        const char* id;
        unsigned status;
        const char* body;
    };
    // Order matters. "%20%20hymns." decodes to "  hymns." and is trimmed to "hymns", which is
    // removed, so the second case finds nothing.
    const Case cases[] = {
        {"%20%20hymns.", 200, R"({"collectionId":"hymns","message":"Сборник hymns удалён","success":true})"},
        {"hymns", 404, R"({"collectionId":"hymns","error":"collection_not_found","message":"Сборник hymns не установлен"})"},
        {"..", 400, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto reply = remove(c.id);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (c.body) EXPECT_EQ(reply.body, c.body);
        else EXPECT_EQ(json::parse(reply.body)["error"], "invalid_collection_id");
    }
    EXPECT_TRUE(files().empty());
}

TEST(CollectionImportStart, LeftoverInstallTemporariesAreRemovedAtStart) {
    orvane::testing::ScratchDir data;
    for (const char* folder : {"songbook_modules", "bible_modules"}) {
        fs::create_directories(data.path() / folder);
        std::ofstream(data.path() / folder / "kept.sng.sqlite3") << "x";
        // A module's name followed by eight hex digits and ".tmp". Its neighbour holds the same
        // "x", which is no database, so the two differ just by name.
        std::ofstream(data.path() / folder / "kept.sng.sqlite3.0badf00d.tmp") << "x";
    }
    // The cleanup must be finished once the constructor returns, since the checks follow at once.
    test::AppServer server(data.path(), false);
    for (const char* folder : {"songbook_modules", "bible_modules"}) {
        EXPECT_TRUE(fs::exists(data.path() / folder / "kept.sng.sqlite3"));
        EXPECT_FALSE(fs::exists(data.path() / folder / "kept.sng.sqlite3.0badf00d.tmp"));
    }
}

}  // namespace
}  // namespace orvane::host
