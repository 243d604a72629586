// GET /api/v1/bible/registry and POST /api/v1/bible/registry/download through the running
// server, against the test's own registry and module servers.
#include <thread>

#include "host/registry/registry_fixture.hpp"
#include "support/bible_files.hpp"
#include "support/zip_builder.hpp"

namespace orvane::host {
namespace {

using nlohmann::json;
// Expected as "error" when the registry did answer but not with a usable document. A request that
// fails outright carries its own text, starting with "Request error: ".
const std::string kGeneric = "Реестр модулей не ответил или ответил не тем, что ожидалось";

// A Bible module's bytes with its description, made in a folder of its own.
std::string bible_module(const std::string& description) {
    // The folder lives until the function returns, and the bytes are read before that. The
    // description is pasted into the SQL as it stands, so it must not contain a single quote.
    orvane::testing::ScratchDir scratch;
    return file_bytes(test::write_bible_module(scratch.path(), "m.SQLite3",
                                               "INSERT INTO info VALUES ('description', '" + description +
                                                   "'), ('language', 'en');"
                                                   "INSERT INTO books VALUES (500, 'Jn', 'John');"
                                                   "INSERT INTO verses VALUES (500, 3, 16, 'For God so loved');"));
}

std::string zipped(const std::string& name, const std::string& bytes) {
    return test::ZipBuilder().add(name, bytes).build();
}

class BibleRegistryTest : public RegistryRoutesTest {};

TEST_F(BibleRegistryTest, ListsTranslationsByTheDocumentRules) {
    // The module on disk is "kjv" and the registry lists "KJV"; "isInstalled" is expected to be
    // true, so the match ignores case.
    test::write_bible_module(data.path(), "kjv.SQLite3", "INSERT INTO info VALUES ('description', 'KJV');");
    // The document starts with two UTF-8 byte order marks and must still be read. Entries that are
    // not objects, or whose file name is missing or not a string, are left out without being
    // counted as skipped.
    files.serve("/extra.registry.json", 200,
                "\xEF\xBB\xBF\xEF\xBB\xBF" R"({"other": 1, "modules": [
        {"file_name": "KJV.bbl.mybible.zip", "download_url": "http://h/kjv.zip", "description": "King James",
         "language_code": "en", "update_date": "2024-01-02", "update_info": "fixes", "extra": true},
        {"file_name": "a.sng.sqlite3"}, {"file_name": "b.songbook.zip"}, {"file_name": "c.sng.sqlite3.zip"},
        {"file_name": "RST+.zip", "download_url": 7},
        {"file_name": "d.dictionary.zip"}, {"file_name": "e.commentaries.zip"},
        {"file_name": "NoName.zip", "description": ""},
        {"download_url": "http://h/none.zip"}, {"file_name": 12}, "text", 3,
        {"file_name": "KJV.bbl.mybible.zip"}
    ]})");
    use_registry(files.url("/extra.registry.json"));
    auto answer = get_json("/api/v1/bible/registry");
    json kjv = {{"code", "KJV"}, {"downloadUrl", "http://h/kjv.zip"}, {"fileName", "KJV.bbl.mybible.zip"},
                {"isInstalled", true}, {"language", "en"}, {"name", "King James"}, {"updateDate", "2024-01-02"},
                {"updateInfo", "fixes"}};
    // Four entries remain, because the repeated KJV is kept. A missing or wrongly typed address
    // becomes "", a missing language "und", and a missing description the code, but a description
    // given as "" stays empty. Skipped are three song files, one dictionary and one commentary: 5
    // in total, with each label listed once.
    json expected = {
        {"count", 4},
        {"modules",
         {kjv,
          {{"code", "RST+"}, {"downloadUrl", ""}, {"fileName", "RST+.zip"}, {"isInstalled", false}, {"language", "und"},
           {"name", "RST+"}, {"updateDate", ""}, {"updateInfo", ""}},
          {{"code", "NoName"}, {"downloadUrl", ""}, {"fileName", "NoName.zip"}, {"isInstalled", false},
           {"language", "und"}, {"name", ""}, {"updateDate", ""}, {"updateInfo", ""}},
          {{"code", "KJV"}, {"downloadUrl", ""}, {"fileName", "KJV.bbl.mybible.zip"}, {"isInstalled", true},
           {"language", "und"}, {"name", "KJV"}, {"updateDate", ""}, {"updateInfo", ""}}}},
        {"skipped", {{"labels", {"сборник песен", "словари", "комментарии"}}, {"total", 5}}},
        {"sourceUrl", files.url("/extra.registry.json")}};
    EXPECT_EQ(answer, expected);
    EXPECT_TRUE(lines->take().empty());
}

TEST_F(BibleRegistryTest, UnusableAnswersGiveTheGenericErrorAndOneLineForAStatus) {
    // A 200 answer of the wrong shape gives the error without a diagnostic line; only a failing
    // status adds one. The 100000 nested brackets make sure that a very deep document is refused
    // without exhausting the call stack.
    struct Row {
        const char* path;
        unsigned status;
        std::string body;
        const char* line;  // the diagnostic line, or empty for none
    } rows[] = {
        {"/array.json", 200, R"([{"modules": []}])", ""},
        {"/object.json", 200, R"({"modules": {"file_name": "x.zip"}})", ""},
        {"/text.json", 200, "<html>registry</html>", ""},
        {"/deep.json", 200, R"({"modules": )" + std::string(100000, '[') + std::string(100000, ']') + "}", ""},
        {"/broken.json", 500, "{}", "[Registry] HTTP status: 500 Internal Server Error"},
        {"/gone.json", 404, "{}", "[Registry] HTTP status: 404 Not Found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        files.serve(row.path, row.status, row.body);
        use_registry(files.url(row.path));
        // The file server keeps its list of requests across rows, so each row compares with the
        // count taken just before.
        auto before = files.seen().size();
        EXPECT_EQ(get_json("/api/v1/bible/registry"),
                  (json{{"count", 0}, {"error", kGeneric}, {"modules", json::array()}, {"sourceUrl", files.url(row.path)}}));
        EXPECT_EQ(files.seen().size(), before + 1) << "a status or document is no reason to try the other scheme";
        auto got = lines->take();
        if (*row.line) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], row.line);
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
}

TEST_F(BibleRegistryTest, AnEmptyListAndInvalidUtf8AreStillDocuments) {
    files.serve("/empty.json", 200, R"({"modules": []})");
    use_registry(files.url("/empty.json"));
    // An empty list is a valid result: "skipped" is present with zeros and there is no "error",
    // the reverse of the failures above.
    EXPECT_EQ(get_json("/api/v1/bible/registry"),
              (json{{"count", 0}, {"modules", json::array()}, {"skipped", {{"labels", json::array()}, {"total", 0}}},
                    {"sourceUrl", files.url("/empty.json")}}));

    // E9 and FF are not valid UTF-8 where they stand. Each is expected to become U+FFFD, the bytes
    // EF BF BD, instead of making the whole document unusable.
    files.serve("/latin1.json", 200, "{\"modules\": [{\"file_name\": \"Caf\xE9.zip\", \"description\": \"\xFF\"}]}");
    use_registry(files.url("/latin1.json"));
    auto answer = get_json("/api/v1/bible/registry");
    ASSERT_EQ(answer["count"], 1);
    EXPECT_EQ(answer["modules"][0]["code"], "Caf\xEF\xBF\xBD");
    EXPECT_EQ(answer["modules"][0]["name"], "\xEF\xBF\xBD");
}

TEST_F(BibleRegistryTest, ARequestThatCannotBeMadeIsReportedWithItsLine) {
    // Connections to this address are refused, so no HTTP status exists. Only the start of the
    // error is checked, since the rest describes the failure in the words of the network layer.
    const auto dead = test::refused_url("/extra.registry.json");
    use_registry(dead);
    auto answer = get_json("/api/v1/bible/registry");
    EXPECT_EQ(answer["count"], 0);
    EXPECT_EQ(answer["modules"], json::array());
    EXPECT_EQ(answer["sourceUrl"], dead);
    EXPECT_FALSE(answer.contains("skipped"));
    ASSERT_TRUE(answer["error"].is_string());
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("Request error: ")) << answer["error"];
    auto got = lines->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].starts_with("[Registry] Request error: ")) << got[0];

    // A scheme that cannot be fetched is reported the same way as a failed connection.
    use_registry("ftp://127.0.0.1/extra.registry.json");
    auto ftp = get_json("/api/v1/bible/registry");
    EXPECT_TRUE(ftp["error"].get<std::string>().starts_with("Request error: ")) << ftp["error"];
}

TEST_F(BibleRegistryTest, RefreshIsReadAndEveryListingFetchesAgain) {
    files.serve("/r.json", 200, R"({"modules": [{"file_name": "KJV.zip"}]})");
    use_registry(files.url("/r.json"));
    auto plain = get_json("/api/v1/bible/registry");
    for (const char* query : {"?refresh=true", "?refresh=false", "?other=1"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(get_json(std::string("/api/v1/bible/registry") + query), plain);
    }
    // One plain listing and three with a query make four fetches, so even "refresh=false" is not
    // answered from a cache.
    EXPECT_EQ(files.seen().size(), 4u);
    // "yes" is not a boolean and a repeated key is refused. Both are turned down before any fetch,
    // so the count stays at four.
    for (const char* query : {"?refresh=yes", "?refresh=true&refresh=false"}) {
        SCOPED_TRACE(query);
        auto r = test::get(server.port(), std::string("/api/v1/bible/registry") + query);
        EXPECT_EQ(r.status, 400u);
        EXPECT_TRUE(r.body.starts_with("Failed to deserialize query string")) << r.body;
    }
    EXPECT_EQ(files.seen().size(), 4u);
}

TEST_F(BibleRegistryTest, ADownloadInstallsReplacesAndIsListedAsInstalled) {
    // Both archives hold a file of the same name and differ in the description, which tells later
    // which of them is installed.
    files.serve("/v1.zip", 200, zipped("kjv.SQLite3", bible_module("First")));
    files.serve("/v2.zip", 200, zipped("kjv.SQLite3", bible_module("Second")));
    files.serve("/extra.registry.json", 200, R"({"modules": [{"file_name": "KJV.bbl.mybible.zip"}]})");
    use_registry(files.url("/extra.registry.json"));
    EXPECT_EQ(get_json("/api/v1/bible/registry")["modules"][0]["isInstalled"], false);

    // No code is sent here, so "KJV" is derived from the file name, without ".bbl.mybible.zip".
    auto first = post("/api/v1/bible/registry/download", {{"fileName", "KJV.bbl.mybible.zip"}, {"downloadUrl", files.url("/v1.zip")}});
    ASSERT_EQ(first.status, 200u) << first.body;
    EXPECT_EQ(json::parse(first.body),
              (json{{"message", "Модуль KJV успешно установлен"},
                    {"success", true},
                    {"translation", {{"code", "KJV"}, {"hasApocrypha", false}, {"isInstalled", true}, {"language", "en"},
                                     {"name", "First"}, {"shortName", "KJV"}}}}));
    // "download_url" is accepted as another spelling of "downloadUrl", and here the code is given
    // directly.
    auto again = post("/api/v1/bible/registry/download", {{"code", "KJV"}, {"download_url", files.url("/v2.zip")}});
    ASSERT_EQ(again.status, 200u) << again.body;
    EXPECT_EQ(json::parse(again.body)["translation"]["name"], "Second");
    EXPECT_EQ(get_json("/api/v1/bible/registry")["modules"][0]["isInstalled"], true);
    auto translations = get_json("/api/v1/bible/translations");
    // One translation, not two: the second download took the place of the first.
    ASSERT_EQ(translations.size(), 1u) << translations;
    EXPECT_EQ(translations[0]["name"], "Second");
    // The array form: code, address, file name.
    auto array = post("/api/v1/bible/registry/download", json::array({nullptr, files.url("/v1.zip"), "Other.zip"}));
    ASSERT_EQ(array.status, 200u) << array.body;
    EXPECT_EQ(json::parse(array.body)["translation"]["code"], "Other");
}

TEST_F(BibleRegistryTest, EveryRefusalAndFailureHasItsAnswer) {
    files.serve("/page.html", 200, "<html>not a module</html>");
    files.serve("/bare.SQLite3", 200, bible_module("Bare"));
    files.serve("/missing.zip", 404, "");
    // Announces 314572801 bytes, one more than the cap of 314572800, and sends no body. The
    // refusal therefore has to come from the announced length alone.
    files.on("/announced.zip", [](const test::SeenRequest&, test::Responder& out) {
        out.write(test::response_head(200, {{"Content-Length", "314572801"}, {"Connection", "close"}}));
    });
    const auto dead = test::refused_url("/m.zip");
    // The rows also fix the order of the checks. A blank address counts as missing, but a leading
    // space before a real one makes it not allowed. "../x" is refused as a code before the page is
    // found not to be a ZIP. A bad status or a dead connection is 502, while unusable content is
    // 400.
    struct Row {
        json body;
        unsigned status;
        std::string error;  // "error" exactly, or its beginning when it ends with "…"
    } rows[] = {
        {json::object(), 400, "Missing required field: downloadUrl"},
        {{{"downloadUrl", "   "}}, 400, "Missing required field: downloadUrl"},
        {{{"downloadUrl", "ftp://127.0.0.1/m.zip"}}, 400, "download_url_not_allowed"},
        {{{"downloadUrl", "http://u:p@127.0.0.1/m.zip"}}, 400, "download_url_not_allowed"},
        {{{"downloadUrl", " " + files.url("/page.html")}}, 400, "download_url_not_allowed"},
        {{{"downloadUrl", files.url("/page.html")}, {"code", "../x"}}, 400, "invalid_module_code"},
        {{{"downloadUrl", files.url("/page.html")}}, 400, "ZIP error: …"},
        {{{"downloadUrl", files.url("/bare.SQLite3")}}, 400, "ZIP error: …"},
        {{{"downloadUrl", files.url("/missing.zip")}}, 502, "Download returned HTTP 404 Not Found"},
        {{{"downloadUrl", files.url("/announced.zip")}}, 400, "module_too_large"},
        {{{"downloadUrl", dead}}, 502, "Network error: …"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body.dump());
        auto r = post("/api/v1/bible/registry/download", row.body);
        EXPECT_EQ(r.status, row.status) << r.body;
        // Parsing without exceptions turns a body that is not JSON into a discarded value, which
        // contains nothing, so the assertion below fails and prints the body.
        auto answer = json::parse(r.body, nullptr, false);
        ASSERT_TRUE(answer.contains("error")) << r.body;
        auto error = answer["error"].get<std::string>();
        // The ellipsis takes three bytes in UTF-8, so three are cut off to get the prefix.
        if (row.error.ends_with("…"))
            EXPECT_TRUE(error.starts_with(row.error.substr(0, row.error.size() - 3))) << error;
        else
            EXPECT_EQ(error, row.error);
    }
    // The address checks come before any fetch.
    for (const auto& seen : files.seen()) EXPECT_NE(seen.path, "/m.zip");
    // Failed installs must leave no module file behind.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "bible_modules" / "MODULE.SQLite3"));

    // Both spellings fill one field, so sending the two together is a duplicate and gets 422 even
    // though the values are equal.
    auto both = test::send_json(server.port(), "POST", "/api/v1/bible/registry/download",
                                R"({"downloadUrl": "http://a/x.zip", "download_url": "http://a/x.zip"})");
    EXPECT_EQ(both.status, 422u) << both.body;
    auto typed = test::send_json(server.port(), "POST", "/api/v1/bible/registry/download", R"({"downloadUrl": 5})");
    EXPECT_EQ(typed.status, 422u) << typed.body;
    // The body is sent without a content type, which is refused with 415 before its missing
    // address matters.
    auto untyped = test::request(server.port(), {"POST", "/api/v1/bible/registry/download", {}, "{}"});
    EXPECT_EQ(untyped.status, 415u) << untyped.body;
}

TEST_F(BibleRegistryTest, ABodyAtTheRealCapIsReadWholeAndReachesTheInstall) {
    files.on("/cap.zip", [](const test::SeenRequest&, test::Responder& out) {
        // The cap is 300 times 1048576 bytes, so 300 pieces of 1 << 20 bytes match the announced
        // length exactly. Reusing one piece spares the test from holding the whole body, and a
        // failed write ends the loop early.
        constexpr std::size_t kCap = 314'572'800;
        if (!out.write(test::response_head(200, {{"Content-Length", std::to_string(kCap)}, {"Connection", "close"}})))
            return;
        const std::string piece(1 << 20, '\0');
        for (std::size_t sent = 0; sent < kCap; sent += piece.size())
            if (!out.write(piece)) return;
    });
    auto r = post("/api/v1/bible/registry/download", {{"downloadUrl", files.url("/cap.zip")}});
    EXPECT_EQ(r.status, 400u) << r.body;
    // The zeros are not an archive. A ZIP error instead of "module_too_large" shows that a body of
    // exactly the cap passes the size check and is handed on.
    EXPECT_TRUE(json::parse(r.body)["error"].get<std::string>().starts_with("ZIP error: ")) << r.body;
}

TEST_F(BibleRegistryTest, LiveCommandsAreAnsweredWhileDownloadsStall) {
    // Counts the requests that reached the file server. It is atomic because the handler raises it
    // on other threads while this one polls it.
    std::atomic<int> stalled{0};
    files.on("/stall.zip", [&stalled](const test::SeenRequest&, test::Responder& out) {
        ++stalled;
        out.stall();
        out.write(test::response_head(404, {{"Content-Length", "0"}}));
    });
    // More than the pool has threads: two hold the install slots, the others wait for one.
    std::vector<std::thread> downloads;
    // Sized before any thread starts and never resized, so each thread can write its own element
    // without a lock.
    std::vector<unsigned> statuses(70);
    for (std::size_t i = 0; i < statuses.size(); ++i)
        downloads.emplace_back([this, i, &statuses] {
            statuses[i] = post("/api/v1/bible/registry/download", {{"downloadUrl", files.url("/stall.zip")}}).status;
        });
    while (stalled.load() < 2) std::this_thread::yield();
    // Runs only once two downloads are known to hang, so these requests really compete with them.
    // All three must be answered before the stall is lifted.
    auto live = test::get(server.port(), "/api/v1/live");
    EXPECT_EQ(live.status, 200u);
    auto hide = test::send_json(server.port(), "POST", "/api/v1/control/live", R"({"action": "clear"})");
    EXPECT_EQ(hide.status, 200u) << hide.body;
    auto translations = test::get(server.port(), "/api/v1/bible/translations");
    EXPECT_EQ(translations.status, 200u);
    EXPECT_EQ(stalled.load(), 2) << "the install limit lets two downloads hold a body";
    // Has to come before the joins, or the stalled downloads would never finish. Each one then
    // gets a 404 from the file server, which the route reports as 502.
    files.release();
    for (auto& t : downloads) t.join();
    for (auto s : statuses) EXPECT_EQ(s, 502u);
}

}  // namespace
}  // namespace orvane::host
