// GET /api/v1/songs/registry and POST /api/v1/songs/registry/download through the running
// server, against the test's own registry and module servers.
#include "host/registry/registry_fixture.hpp"
#include "support/songbook_files.hpp"
#include "support/zip_builder.hpp"

namespace orvane::host {
namespace {

using nlohmann::json;

// A songbook file's bytes, titled, made in a folder of its own.
std::string songbook(const std::string& title) {
    orvane::testing::ScratchDir scratch;
    auto file = scratch.path() / "x.db";
    test::run_sql(file, std::string(test::kFullSongbookSchema) + "INSERT INTO info VALUES ('title', '" + title + "');");
    return file_bytes(file);
}

class SongsRegistryTest : public RegistryRoutesTest {};

TEST_F(SongsRegistryTest, ListsOnlySongbooksMarkedByLowerCasedId) {
    test::write_collection(data.path(), "youth_songs", std::string(test::kFullSongbookSchema));
    files.serve("/extra.registry.json", 200, R"({"modules": [
        {"file_name": "KJV.bbl.mybible.zip"},
        {"file_name": "Youth_Songs.sng.sqlite3.zip", "download_url": "http://h/y.zip", "language_code": "ru",
         "update_date": "2024", "update_info": "new", "description": "unused"},
        {"file_name": "hymns.songbook"},
        {"file_name": "hymns.songbook"},
        {"file_name": "d.dictionary"}
    ]})");
    use_registry(files.url("/extra.registry.json"));
    auto record = [](std::string id, std::string name, std::string file, std::string url, std::string language,
                     std::string date, std::string info, bool installed) {
        return json{{"downloadUrl", url}, {"fileName", file},     {"id", id},           {"isInstalled", installed},
                    {"language", language}, {"name", name}, {"updateDate", date}, {"updateInfo", info}};
    };
    EXPECT_EQ(get_json("/api/v1/songs/registry"),
              (json{{"count", 3},
                    {"modules",
                     {record("Youth_Songs", "Youth Songs", "Youth_Songs.sng.sqlite3.zip", "http://h/y.zip", "ru", "2024",
                             "new", true),
                      record("hymns", "hymns", "hymns.songbook", "", "und", "", "", false),
                      record("hymns", "hymns", "hymns.songbook", "", "und", "", "", false)}},
                    {"sourceUrl", files.url("/extra.registry.json")}}));

    const auto dead = test::refused_url("/r.json");
    use_registry(dead);
    auto unreachable = get_json("/api/v1/songs/registry");
    EXPECT_EQ(unreachable["count"], 0);
    EXPECT_EQ(unreachable["modules"], json::array());
    EXPECT_EQ(unreachable["sourceUrl"], dead);
    EXPECT_TRUE(unreachable["error"].get<std::string>().starts_with("Request error: "));

    files.serve("/bad.json", 200, "[]");
    use_registry(files.url("/bad.json"));
    EXPECT_EQ(get_json("/api/v1/songs/registry")["error"], "Реестр модулей не ответил или ответил не тем, что ожидалось");
}

TEST_F(SongsRegistryTest, DownloadsZipsAndBareFilesAndKeepsInstalledOnes) {
    files.serve("/songs.zip", 200, test::ZipBuilder().add("songs.sng.sqlite3", songbook("Песни")).build());
    files.serve("/bare.sng.sqlite3", 200, songbook("Гимны"));
    files.serve("/empty.zip", 200, test::ZipBuilder().add("readme.txt", "nothing").build());
    const auto path = "/api/v1/songs/registry/download";

    auto zip = post(path, {{"fileName", "songs.sng.sqlite3.zip"}, {"downloadUrl", files.url("/songs.zip")}});
    ASSERT_EQ(zip.status, 200u) << zip.body;
    auto answer = json::parse(zip.body);
    EXPECT_EQ(answer["message"], "Сборник Песни установлен");
    EXPECT_EQ(answer["success"], true);
    EXPECT_EQ(answer["collection"]["id"], "songs");
    EXPECT_TRUE(std::filesystem::exists(data.path() / "songbook_modules" / "songs.sng.sqlite3"));

    auto bare = post(path, {{"collection_id", "hymns"}, {"download_url", files.url("/bare.sng.sqlite3")}});
    ASSERT_EQ(bare.status, 200u) << bare.body;
    EXPECT_EQ(json::parse(bare.body)["collection"]["id"], "hymns");

    auto again = post(path, {{"collectionId", "hymns"}, {"downloadUrl", files.url("/songs.zip")}});
    EXPECT_EQ(again.status, 409u) << again.body;
    EXPECT_EQ(json::parse(again.body),
              (json{{"collectionId", "hymns"}, {"error", "collection_exists"}, {"message", "Сборник hymns уже установлен"}}));
    auto replaced = post(path, json::array({nullptr, "hymns", files.url("/songs.zip"), true}));
    ASSERT_EQ(replaced.status, 200u) << replaced.body;
    EXPECT_EQ(json::parse(replaced.body)["message"], "Сборник Песни установлен");

    auto not_songbook = post(path, {{"collectionId", "x"}, {"downloadUrl", files.url("/empty.zip")}});
    EXPECT_EQ(not_songbook.status, 400u) << not_songbook.body;
    EXPECT_EQ(json::parse(not_songbook.body)["error"], "not_a_songbook_module");
    auto no_id = post(path, {{"downloadUrl", files.url("/songs.zip")}});
    EXPECT_EQ(json::parse(no_id.body)["error"], "invalid_collection_id") << no_id.body;
}

TEST_F(SongsRegistryTest, RefusalsComeBeforeAnyFetch) {
    const auto path = "/api/v1/songs/registry/download";
    struct Row {
        std::string body;
        unsigned status;
        const char* error;  // "error" of a JSON answer, or empty for the reader's plain-text refusal
    } rows[] = {
        {R"({"downloadUrl": "   "})", 400, "missing_download_url"},
        {R"({})", 400, "missing_download_url"},
        {R"({"downloadUrl": "http://127.0.0.1/x.zip "})", 400, "download_url_not_allowed"},
        {R"({"downloadUrl": "http://me:pw@127.0.0.1/x.zip"})", 400, "download_url_not_allowed"},
        {R"({"downloadUrl": "file:///etc/passwd"})", 400, "download_url_not_allowed"},
        {R"({"fileName": "a", "file_name": "b", "downloadUrl": "http://127.0.0.1/x"})", 422, ""},
        {R"({"downloadUrl": "http://127.0.0.1/x", "overwrite": "yes"})", 422, ""},
        {R"([null, null, "http://127.0.0.1/x"])", 422, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        auto r = test::send_json(server.port(), "POST", path, row.body);
        EXPECT_EQ(r.status, row.status) << r.body;
        if (*row.error) EXPECT_EQ(json::parse(r.body)["error"], row.error);
    }
    EXPECT_TRUE(files.seen().empty());
    auto missing = post(path, {{"downloadUrl", files.url("/nothing.zip")}});
    EXPECT_EQ(missing.status, 502u);
    EXPECT_EQ(json::parse(missing.body), (json{{"error", "Download returned HTTP 404 Not Found"}}));
}

}  // namespace
}  // namespace orvane::host
