// The Bible reading and verse slides routes on the running server (in process, port 0), over
// module files written with SQL into a fresh data directory.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "application/scripture/scripture_error.hpp"
#include "host/routes/bible_modules.hpp"
#include "support/app_server.hpp"
#include "support/bible_files.hpp"
#include "support/http_client.hpp"
#include "support/scratch_dir.hpp"
#include "support/ws_client.hpp"

namespace orvane::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// John 3 with markup and Genesis 1 of the "RST+" translation; John 3 of "KJV" without verse 16.
const std::string kRst = R"sql(
INSERT INTO info VALUES ('description', 'Синодальный перевод'), ('language', 'ru'), ('has_apocrypha', 'true');
INSERT INTO books VALUES (10, 'Быт', 'Бытие'), (500, 'Ин', 'От Иоанна'), (520, 'Рим', 'Римлянам');
INSERT INTO verses VALUES (500, 3, 16, 'Ибо <S>25</S>так &quot;возлюбил&quot;'), (500, 3, 17, 'Ибо не послал'),
    (500, 3, 18, 'Верующий'), (10, 1, 1, 'В начале <f>[1]</f>сотворил');
)sql";
// The module has no info rows, and the dual verses test needs the gap at verse 16 to show where
// the built-in text steps in.
const std::string kKjv = R"sql(
INSERT INTO books VALUES (500, 'Jn', 'John');
INSERT INTO verses VALUES (500, 3, 17, 'For God sent not'), (500, 3, 18, 'He that believeth');
)sql";

class BibleRoutesTest : public ::testing::Test {
protected:
    // Modules are added while the server is already running, so the tests also rely on it finding
    // new files without a restart. The returned path lets a test compare or remove the file.
    fs::path add(const std::string& name, const std::string& sql) {
        return test::write_bible_module(data.path(), name, sql);
    }
    test::Reply get(const std::string& target) { return test::get(port, target); }
    // Parsing is told not to throw: a body that is no JSON becomes a discarded value, and the
    // status check before it has already named the target and the body.
    json get_json(const std::string& target, unsigned status = 200) {
        auto reply = get(target);
        EXPECT_EQ(reply.status, status) << target << ": " << reply.body;
        return json::parse(reply.body, nullptr, false);
    }

    // The order matters: the server is started over the directory, and the port is known only once
    // the server has been given one.
    orvane::testing::ScratchDir data;
    test::AppServer server{data.path(), true};
    std::uint16_t port = server.port();
};

TEST_F(BibleRoutesTest, TranslationsInDeclaredKeyOrder) {
    EXPECT_EQ(get("/api/v1/bible/translations").body, "[]");
    auto rst = add("RST+.SQLite3", kRst);
    auto reply = get("/api/v1/bible/translations");
    EXPECT_EQ(reply.status, 200u);
    // Compared as text because parsing would lose the key order: json objects sort their keys.
    EXPECT_EQ(reply.body, R"([{"code":"RST+","name":"Синодальный перевод","language":"ru","shortName":"RST+",)"
                          R"("hasApocrypha":true,"isInstalled":true,"filePath":")" + rst.string() + R"("}])");
}

TEST_F(BibleRoutesTest, BooksOfAModuleAndTheBuiltInBooks) {
    add("RST+.SQLite3", kRst);
    // chaptersCount follows the highest chapter number and not the number of chapters present:
    // John has rows in chapter 3 alone and reports 3. Romans has no verses at all and still
    // reports 1.
    EXPECT_EQ(get("/api/v1/bible/RST+/books").body,
              R"([{"bookCode":"GEN","name":"Бытие","shortName":"Быт","testament":"OT","chaptersCount":1},)"
              R"({"bookCode":"JHN","name":"От Иоанна","shortName":"Ин","testament":"NT","chaptersCount":3},)"
              R"({"bookCode":"ROM","name":"Римлянам","shortName":"Рим","testament":"NT","chaptersCount":1}])");
    // "+" is literal in a path, and "%2B" is the same code.
    EXPECT_EQ(get("/api/v1/bible/RST%2B/books").body, get("/api/v1/bible/RST+/books").body);
    // An unknown code is not an error; it gets the short built-in list with status 200.
    auto builtin = get_json("/api/v1/bible/NONE/books");
    ASSERT_EQ(builtin.size(), 3u);
    EXPECT_EQ(builtin[1], json::parse(R"({"bookCode":"PSA","name":"Псалтирь","shortName":"Пс","testament":"OT",)"
                                      R"("chaptersCount":150})"));
}

TEST_F(BibleRoutesTest, VersesOfAChapterAndTheBuiltInVerse) {
    add("RST+.SQLite3", kRst);
    // The book code is matched in any case but echoed as it was sent, and the unknown key foo is
    // ignored. Cleaning drops the S tag together with the number inside it and decodes the quote
    // entities.
    EXPECT_EQ(get("/api/v1/bible/RST+/verses?book=jhn&chapter=3&foo=1").body,
              R"([{"bookCode":"jhn","chapter":3,"verse":16,"text":"Ибо так \"возлюбил\""},)"
              R"({"bookCode":"jhn","chapter":3,"verse":17,"text":"Ибо не послал"},)"
              R"({"bookCode":"jhn","chapter":3,"verse":18,"text":"Верующий"}])");
    // Without a chapter the first one is read. The footnote goes with its tag, and the blank
    // before it keeps the two words apart.
    EXPECT_EQ(get("/api/v1/bible/RST+/verses?book=GEN").body,
              R"([{"bookCode":"GEN","chapter":1,"verse":1,"text":"В начале сотворил"}])");
    // A translation that is not installed is answered with the built-in verse instead of a 404.
    EXPECT_EQ(get("/api/v1/bible/NONE/verses?book=JHN&chapter=3").body,
              R"([{"bookCode":"JHN","chapter":3,"verse":16,)"
              R"("text":"Ибо так возлюбил Бог мир, что отдал Сына Своего Единородного..."}])");
    // An empty book is a book code of its own, not the default John.
    EXPECT_EQ(get("/api/v1/bible/NONE/verses?book=&chapter=3").body, "[]");
}

TEST_F(BibleRoutesTest, DualVersesWithTheKjvRuleAndTheBuiltInVerse) {
    add("RST+.SQLite3", kRst);
    add("KJV.SQLite3", kKjv);
    // KJV lacks verse 16, so that secondary text is the built-in one, while 17 and 18 come from
    // the module. The primary code must be written RST%2B to keep its plus sign.
    EXPECT_EQ(get("/api/v1/bible/dual-verses?book=JHN&chapter=3&primary=RST%2B&secondary=KJV").body,
              R"([{"bookCode":"JHN","chapter":3,"verse":16,"text":"Ибо так \"возлюбил\"",)"
              R"("secondaryText":"For God so loved the world..."},)"
              R"({"bookCode":"JHN","chapter":3,"verse":17,"text":"Ибо не послал","secondaryText":"For God sent not"},)"
              R"({"bookCode":"JHN","chapter":3,"verse":18,"text":"Верующий","secondaryText":"He that believeth"}])");
    // "+" in a query is a space: "RST " names no module, so the built-in verse answers.
    auto spaced = get_json("/api/v1/bible/dual-verses?book=JHN&chapter=3&primary=RST+");
    // Both texts are built-in here, and the primary one is shorter than the built-in verse of the
    // single translation route.
    EXPECT_EQ(spaced, json::parse(R"([{"bookCode":"JHN","chapter":3,"verse":16,"text":"Ибо так возлюбил Бог мир...",)"
                                  R"("secondaryText":"For God so loved the world..."}])"));
    // No arguments: John 1 of "RST+", which this module lacks.
    EXPECT_EQ(get_json("/api/v1/bible/dual-verses")[0]["chapter"], 1);
}

TEST_F(BibleRoutesTest, SearchOverEveryTranslationWithItsReadOnlyKeys) {
    add("RST+.SQLite3", kRst);
    auto hits = get_json("/api/v1/bible/search?q=%D0%98%D0%B1%D0%BE");  // "Ибо"
    // Verses 16 and 17 of John hold the word; verse 18 and Genesis do not.
    EXPECT_EQ(hits.size(), 2u);
    // A missing q matches everything, which is the four verses of the module.
    EXPECT_EQ(get_json("/api/v1/bible/search").size(), 4u);
    // The keys translations and limit are accepted but have no effect: limit=1 still returns the
    // same body as the plain empty search.
    EXPECT_EQ(get("/api/v1/bible/search?q=").body, get("/api/v1/bible/search?q=&translations=RST%2B&limit=1").body);
    // The module has no Psalms, so this hit can only come from the built-in verses.
    EXPECT_EQ(get_json("/api/v1/bible/search?q=%D0%9F%D0%B0%D1%81%D1%82%D1%8B%D1%80%D1%8C")[0]["bookCode"], "PSA");
}

TEST_F(BibleRoutesTest, QueryAndCodeRefusals) {
    struct Case {
        std::string target;
        unsigned status;
        std::string body;
    };
    // The same refusal is expected wherever a code can appear, in the path or in the query, and it
    // names the character at fault.
    const std::string rule = R"({"error":"invalid_translation","message":"Недопустимый символ в имени модуля: ':'"})";
    // Numbers must fit 32 bits without a sign: 4294967296 is one more than the largest. An unknown
    // key is ignored, but a known key given twice is refused. The upload row shows that a GET
    // there is a plain 404 and is not read as a translation called "modules".
    const Case cases[] = {
        {"/api/v1/bible/RST/verses?chapter=abc", 400, "Failed to deserialize query string: invalid digit found in string"},
        {"/api/v1/bible/RST/verses?chapter=", 400, "Failed to deserialize query string: cannot parse integer from empty string"},
        {"/api/v1/bible/RST/verses?chapter=-1", 400, "Failed to deserialize query string: invalid digit found in string"},
        {"/api/v1/bible/RST/verses?chapter=4294967296", 400,
         "Failed to deserialize query string: number too large to fit in target type"},
        {"/api/v1/bible/RST/verses?book=JHN&book=MAT", 400, "Failed to deserialize query string: duplicate field `book`"},
        {"/api/v1/bible/dual-verses?chapter=x", 400, "Failed to deserialize query string: invalid digit found in string"},
        {"/api/v1/bible/search?limit=ten", 400, "Failed to deserialize query string: invalid digit found in string"},
        {"/api/v1/bible/search?q=a&q=b", 400, "Failed to deserialize query string: duplicate field `q`"},
        {"/api/v1/bible/a:b/books", 400, rule},
        {"/api/v1/bible/a:b/verses", 400, rule},
        {"/api/v1/bible/dual-verses?secondary=a:b", 400, rule},
        {"/api/v1/bible/%FF/books", 400, "Invalid URL: path segment is not valid UTF-8"},
        {"/api/v1/bible/modules/upload", 404, R"({"error":"not_found"})"},
    };
    for (const auto& c : cases) {
        auto reply = get(c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        // The whole body is compared, so the wording of these messages is part of what clients get
        // and cannot change unnoticed.
        EXPECT_EQ(reply.body, c.body) << c.target;
    }
}

TEST_F(BibleRoutesTest, ModuleReplacedOnDiskIsReadAnew) {
    auto file = add("KJV.SQLite3", kKjv);
    EXPECT_EQ(get_json("/api/v1/bible/KJV/books")[0]["name"], "John");
    // The new file takes the same path within one server process, so a connection or a book list
    // kept from the first read would still answer "John".
    fs::remove(file);
    add("KJV.SQLite3", "INSERT INTO books VALUES (500, 'Jn', 'The Gospel of John');");
    EXPECT_EQ(get_json("/api/v1/bible/KJV/books")[0]["name"], "The Gospel of John");
    fs::remove(file);
    EXPECT_EQ(get_json("/api/v1/bible/KJV/books")[0]["bookCode"], "GEN");  // built-in again
    // SQLite creates a missing database when opened with its default flags, so a read of a removed
    // module must not bring the file back as an empty one.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(get("/api/v1/bible/translations").body, "[]");
}

TEST_F(BibleRoutesTest, VerseSlidesRefusalsAndVersesNotInstalled) {
    add("RST+.SQLite3", kRst);
    // Taken before the refusals, so the end of the test can show that none of them touched the
    // live state.
    auto live_before = get("/api/v1/live").body;
    test::WsClient watcher;
    ASSERT_TRUE(watcher.connect(port, "/ws"));
    // Consumes the state sent on connecting; left unread, it would look like a change at the end
    // of the test.
    ASSERT_TRUE(watcher.read_type("STATE_UPDATE"));

    struct Case {
        std::string body;
        unsigned status;
        // Only the start is compared, because some answers go on with details of the parse error.
        std::string answer_start;
    };
    const std::string missing = R"({"error":"missing_reference","message":"book, chapter and verse are required"})";
    const std::string not_found =
        R"({"error":"verse_not_found","message":"The verse is not in the installed modules"})";
    const std::string shape = "Failed to deserialize the JSON body into the target type";
    // The status tells the stages apart: broken JSON is 400, a wrong type or shape 422, an absent
    // or null field 400, and a well-formed reference that no module holds 404. 3.0 and 1e1 are
    // refused although they are whole numbers, since the fields must be written as integers. Zero
    // has the right type, so it gets as far as the lookup and ends in 404, and so does an empty
    // book. The key is book; bookCode is no alias for it.
    const Case cases[] = {
        {"{}", 400, missing},
        {R"({"book":"JHN","chapter":3})", 400, missing},
        {R"({"book":"JHN","chapter":3,"verse":null})", 400, missing},
        {R"({"bookCode":"JHN","chapter":3,"verse":16})", 400, missing},
        {R"({"book":"JHN","chapter":"3","verse":16})", 422, shape + ": chapter"},
        {R"({"book":"JHN","chapter":-3,"verse":16})", 422, shape + ": chapter"},
        {R"({"book":"JHN","chapter":3.0,"verse":16})", 422, shape + ": chapter"},
        {R"({"book":"JHN","chapter":3,"verse":1e1})", 422, shape + ": verse"},
        {R"({"book":"JHN","chapter":3,"verse":4294967296})", 422, shape + ": verse"},
        {R"({"book":16,"chapter":3,"verse":16})", 422, shape + ": book"},
        {R"({"book":"JHN","book":"MAT","chapter":3,"verse":16})", 422, shape},
        {"[1,2,3]", 422, shape},
        {"{", 400, "Failed to parse the request body as JSON"},
        {R"({"book":"","chapter":3,"verse":16})", 404, not_found},
        {R"({"book":"JHN","chapter":0,"verse":0})", 404, not_found},
        {R"({"book":"JHN","chapter":3,"verse":99})", 404, not_found},
        {R"({"book":"MAT","chapter":3,"verse":16})", 404, not_found},
    };
    for (const auto& c : cases) {
        auto reply = test::send_json(port, "POST", "/api/v1/bible/verse-slides", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body;
        EXPECT_TRUE(reply.body.starts_with(c.answer_start)) << c.body << " -> " << reply.body;
    }
    // Sent with the plain request helper so that the content type can be something other than
    // JSON. The refusal must come before the body is looked at, as "{}" would otherwise give
    // missing_reference.
    auto plain = test::request(port, {"POST", "/api/v1/bible/verse-slides", {{"Content-Type", "text/plain"}}, "{}"});
    EXPECT_EQ(plain.status, 415u);
    EXPECT_EQ(plain.body, "Expected request with `Content-Type: application/json`");
    EXPECT_EQ(get("/api/v1/live").body, live_before);
    // Proving silence takes the full 300 ms: the check passes when the wait runs out without an
    // update.
    EXPECT_FALSE(watcher.read_type("STATE_UPDATE", std::chrono::milliseconds(300)));
}

TEST_F(BibleRoutesTest, VerseSlidesReadTheInstalledModule) {
    add("RST+.SQLite3", kRst);
    // The body names no translation, so the verse is looked up in what is installed, and the
    // lower-case book code must match here too.
    auto reply = test::send_json(port, "POST", "/api/v1/bible/verse-slides",
                                 R"({"book":"jhn","chapter":3,"verse":16,"background":"#fff"})");
    ASSERT_EQ(reply.status, 200u) << reply.body;
    auto slides = json::parse(reply.body);
    // Stops the test here if the list is empty, as the checks below read its first element.
    ASSERT_FALSE(slides.empty()) << reply.body;
    // The markup is cleaned and the book is named as the module names it.
    EXPECT_EQ(slides[0].value("text", ""), "Ибо так \"возлюбил\"") << reply.body;
    // The title uses the module's long book name, the reference its short one followed by the
    // translation code. Reading with a default of "" turns a missing key into a failed comparison
    // instead of an exception.
    EXPECT_EQ(slides[0].value("title", ""), "От Иоанна 3:16");
    EXPECT_EQ(slides[0].value("reference", ""), "Ин 3:16 [RST+]");
}

TEST_F(BibleRoutesTest, DisplaySessionReadsButCannotAskForSlides) {
    add("RST+.SQLite3", kRst);
    // The host name takes these requests out of the local case in which the other tests get by
    // without a token, so here the role comes from the token.
    std::vector<std::pair<std::string, std::string>> display = {
        {"Authorization", "Bearer screens-pass-badge"}, {"Host", "hall-screen.example"}};
    EXPECT_EQ(test::get(port, "/api/v1/bible/RST+/books", display).status, 200u);
    // The same host without the token is refused, which shows that the token is what let the
    // request above through.
    EXPECT_EQ(test::get(port, "/api/v1/bible/translations", {{"Host", "hall-screen.example"}}).status, 401u);
    // The verse is installed and the body is complete, so only the role can be the reason. It is
    // 403 and not 401 because the caller is known but may only read.
    auto post = test::send_json(port, "POST", "/api/v1/bible/verse-slides", R"({"book":"JHN","chapter":3,"verse":16})",
                                display);
    EXPECT_EQ(post.status, 403u);
    EXPECT_EQ(post.body, R"({"error":"forbidden","reason":"read_only_role"})");
}

TEST(BibleErrorResponse, EveryVariantHasItsAnswer) {
    using Kind = app::scripture::ScriptureError::Kind;
    struct Case {
        Kind kind;
        // Some variants show the payload as the message, ModuleExists and ModuleNotFound use it as
        // the module code, and those with a fixed text are given an empty one.
        std::string payload;
        unsigned status;
        std::string body;
    };
    // InvalidModule and NotASqliteModule share one error code and differ only in the message,
    // which the first takes from its payload. MissingDownloadUrl has no message key: its error
    // field holds the sentence itself. The row with the x delimiter needs it because its text
    // contains a closing bracket followed by a quote, which would end a plain raw string.
    const Case cases[] = {
        {Kind::InvalidTranslation, "why", 400, R"({"error":"invalid_translation","message":"why"})"},
        {Kind::InvalidModuleCode, "why", 400, R"({"error":"invalid_module_code","message":"why"})"},
        {Kind::MissingDownloadUrl, "", 400, R"({"error":"Missing required field: downloadUrl"})"},
        {Kind::DownloadUrlNotAllowed, "", 400,
         R"({"error":"download_url_not_allowed","message":"downloadUrl must be an http(s) URL without credentials"})"},
        {Kind::EmptyFile, "", 400, R"({"error":"empty_file","message":"Загруженный файл пуст"})"},
        {Kind::TooLarge, "", 400, R"({"error":"module_too_large","message":"Модуль больше допустимых 300 МБ"})"},
        {Kind::InvalidArchive, "no db", 400, R"({"error":"invalid_archive","message":"no db"})"},
        {Kind::NotASqliteModule, "", 400,
         R"x({"error":"not_a_sqlite_module","message":"Файл не является модулем Библии MyBible (SQLite)"})x"},
        {Kind::ModuleExists, "KJV", 409,
         R"({"code":"KJV","error":"module_exists","message":"Модуль KJV уже установлен"})"},
        {Kind::InvalidModule, "нет таблицы", 400, R"({"error":"not_a_sqlite_module","message":"нет таблицы"})"},
        {Kind::ModuleNotFound, "KJV", 404,
         R"({"code":"KJV","error":"module_not_found","message":"Модуль KJV не установлен"})"},
        {Kind::StorageFailed, "disk full", 500, R"({"error":"internal_error","message":"disk full"})"},
    };
    for (const auto& c : cases) {
        // Calls the mapping directly, without a server, so that answers such as a full disk can be
        // checked without causing the failure.
        auto answer = routes::error_response({c.kind, c.payload});
        EXPECT_EQ(answer.status, c.status) << c.body;
        EXPECT_EQ(answer.body_view(), c.body);
    }
}

}  // namespace
}  // namespace orvane::host
