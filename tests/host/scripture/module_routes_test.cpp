// Module upload and removal on the running server (in process, port 0): real multipart bodies,
// plain and zipped modules, every refusal with its JSON, then the module read back through the
// reading routes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "support/app_server.hpp"
#include "support/bible_files.hpp"
#include "support/e2e_calls.hpp"
#include "support/form_body.hpp"
#include "support/http_client.hpp"
#include "support/raw_socket.hpp"
#include "support/scratch_dir.hpp"
#include "support/zip_builder.hpp"

namespace orvane::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FormPart;

// Uploads go out as multipart forms to a server running over a fresh data directory, and the
// answer's status and JSON are compared, usually byte for byte. The fixture builds one tiny Bible
// database, keeps its bytes in `kjv`, and the tests send those bytes under different names, form
// fields and zip wrappers. After the requests a test lists the module folder, so an install, an
// overwrite or a refusal is judged by what is on disk as well as by the reply. Tests that need a
// module to be present must upload it first, as the folder starts out without modules.
const std::string kUploadPath = "/api/v1/bible/modules/upload";

// Binary mode keeps the database bytes unchanged. A file that cannot be opened yields an empty
// string, not an error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A plain form field: both optional members stay empty and just the name and the content are set.
FormPart field(std::string name, std::string content) {
    return {std::move(name), std::nullopt, std::nullopt, std::move(content)};
}

class ModuleRoutesTest : public ::testing::Test {
protected:
    // Runs before each test body, when the directories and the server already exist. The verse is
    // stored under book number 500, so reading it back later as JHN also checks the mapping from
    // number to book code.
    ModuleRoutesTest() {
        kjv = slurp(test::write_bible_module(
            scratch.path(), "src.sqlite",
            "INSERT INTO info VALUES ('description', 'King James'), ('language', 'en');"
            "INSERT INTO books VALUES (500, 'Jn', 'John');"
            "INSERT INTO verses VALUES (500, 3, 16, 'For God so loved');"));
    }
    // Lies under `data`, not `scratch`, so the source database written by the constructor does not
    // show up among the installed modules.
    fs::path folder() const { return data.path() / "bible_modules"; }
    // The headers are taken by value and extended, so a caller's token header travels together
    // with the form's content type. The order of `parts` matters to tests where a later part wins.
    test::Reply upload(const std::vector<FormPart>& parts, test::Headers headers = {}) {
        headers.emplace_back("Content-Type", test::kFormContentType);
        return test::request(server.port(), {"POST", kUploadPath, std::move(headers), test::form_body(parts)});
    }
    // The code is pasted into the path as it is, so a caller must percent-encode special
    // characters itself.
    test::Reply remove(const std::string& code, test::Headers headers = {}) {
        return test::request(server.port(), {"DELETE", "/api/v1/bible/modules/" + code, std::move(headers), ""});
    }
    // The error_code overload gives an empty range when the folder does not exist, so "no folder
    // yet" and "empty folder" both read as an empty set. Temporary files are listed too, and would
    // break an exact comparison.
    std::set<std::string> installed() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder(), ec)) names.insert(e.path().filename().string());
        return names;
    }

    // Must stay above `server`: the server is built from `data.path()`, and members are destroyed
    // in reverse, so it goes away before the directories it works in.
    orvane::testing::ScratchDir data, scratch;
    test::AppServer server{data.path(), true};
    std::string kjv;
};

TEST_F(ModuleRoutesTest, InstalledAnswerThenListedReadAndRemoved) {
    auto reply = upload({test::file_part("KJV.SQLite3", kjv)});
    ASSERT_EQ(reply.status, 200u) << reply.body;
    // The code comes from the file name without its extension, the name and language from the
    // `info` rows. Comparing the raw text also pins the key order and the unescaped Cyrillic.
    EXPECT_EQ(reply.body, R"({"message":"Модуль KJV успешно установлен","success":true,"translation":)"
                          R"({"code":"KJV","hasApocrypha":false,"isInstalled":true,"language":"en",)"
                          R"("name":"King James","shortName":"KJV"}})");
    auto list = json::parse(test::get(server.port(), "/api/v1/bible/translations").body);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["code"], "KJV");
    auto verses = json::parse(test::get(server.port(), "/api/v1/bible/KJV/verses?book=JHN&chapter=3").body);
    ASSERT_EQ(verses.size(), 1u);
    EXPECT_EQ(verses[0]["text"], "For God so loved");

    // The trailing dot is dropped before the lookup, so "KJV." removes KJV and the answer shows
    // the shortened code.
    auto removed = remove("KJV.");
    EXPECT_EQ(removed.status, 200u);
    EXPECT_EQ(removed.body, R"({"code":"KJV","message":"Модуль KJV удалён","success":true})");
    auto again = remove("KJV");
    EXPECT_EQ(again.status, 404u);
    EXPECT_EQ(again.body, R"({"code":"KJV","error":"module_not_found","message":"Модуль KJV не установлен"})");
    // %7C decodes to `|`. Such a code is refused as malformed with 400, where a well-formed but
    // absent one gets 404.
    EXPECT_EQ(remove("a%7Cb").status, 400u);
    EXPECT_EQ(installed(), (std::set<std::string>{}));
}

TEST_F(ModuleRoutesTest, FormFieldsChooseTheCodeAndTheOverwrite) {
    // The first entry has a module's extension but holds just four bytes of text. Taking the first
    // matching name would fail, so success means the reader went on to `in/RST.SQLite3`.
    auto zipped = test::ZipBuilder().add("__MACOSX/._x.SQLite3", "fork").add("in/RST.SQLite3", kjv).build();
    struct Case {
        const char* what;
        std::vector<FormPart> parts;
        std::string code;  // installed under this code
    };
    // "WEB.bbl.mybible" loses both suffixes and becomes WEB. In the zip case the code field
    // follows the file, so a field's position does not matter. In the last case bad.txt could not
    // be installed by itself, which shows that the later file replaced it.
    const std::vector<Case> cases = {
        {"file name", {test::file_part("WEB.bbl.mybible", kjv)}, "WEB"},
        {"typed code wins over the file name", {field("code", "UKR"), test::file_part("WEB.SQLite3", kjv)}, "UKR"},
        {"blank code: the file name", {field("code", "  "), test::file_part("NIV.SQLite3", kjv)}, "NIV"},
        {"zipped, resource fork first", {test::file_part("pack.zip", zipped), field("code", "RST")}, "RST"},
        {"second file wins, other fields ignored",
         {field("comment", "x"), test::file_part("bad.txt", "text"), test::file_part("ESV.SQLite3", kjv),
          field("comment", "y")},
         "ESV"},
    };
    // The cases share one server, so each needs a code of its own or it would meet a 409. The WEB
    // module left behind is what the overwrite checks below run into.
    for (const auto& c : cases) {
        auto reply = upload(c.parts);
        EXPECT_EQ(reply.status, 200u) << c.what << ": " << reply.body;
        EXPECT_EQ(json::parse(reply.body)["translation"]["code"], c.code) << c.what;
    }
    // "overwrite": only 1, true and yes, spaces trimmed.
    for (const char* value : {"YES", "True", "on", "0", ""}) {
        // Letter case counts: "YES" and "True" are read as no overwrite, and so are "on" and an
        // empty value.
        auto reply = upload({field("overwrite", value), test::file_part("WEB.SQLite3", kjv)});
        EXPECT_EQ(reply.status, 409u) << value;
        EXPECT_EQ(reply.body, R"({"code":"WEB","error":"module_exists","message":"Модуль WEB уже установлен"})");
    }
    for (const char* value : {" yes ", "1", "true"})
        EXPECT_EQ(upload({test::file_part("WEB.SQLite3", kjv), field("overwrite", value)}).status, 200u) << value;
    // Files are stored as the code plus ".SQLite3" whatever the upload was called, so
    // WEB.bbl.mybible and pack.zip leave no trace of their names. The repeated WEB uploads still
    // make one file.
    EXPECT_EQ(installed(), (std::set<std::string>{"WEB.SQLite3", "UKR.SQLite3", "NIV.SQLite3", "RST.SQLite3",
                                                  "ESV.SQLite3"}));
}

TEST_F(ModuleRoutesTest, RefusalsAnswerTheirJsonAndWriteNothing) {
    struct Case {
        const char* what;
        std::vector<FormPart> parts;
        unsigned status;
        std::string body;
    };
    // The damaged entry holds real module bytes, so the checksum is the one thing that stops it.
    // The "not SQLite" answer contains `)"`, which would end a plain raw string early, hence the
    // `j` delimiter.
    const std::vector<Case> cases = {
        {"no file field", {field("code", "KJV"), field("overwrite", "1")}, 400,
         R"({"error":"missing_file","message":"Приложите файл модуля в поле `file`"})"},
        {"empty file", {test::file_part("KJV.SQLite3", "")}, 400,
         R"({"error":"empty_file","message":"Загруженный файл пуст"})"},
        {"not SQLite", {test::file_part("KJV.SQLite3", "hello")}, 400,
         R"j({"error":"not_a_sqlite_module","message":"Файл не является модулем Библии MyBible (SQLite)"})j"},
        {"archive without a Bible", {test::file_part("a.zip", test::ZipBuilder().add("a.txt", "x").build())}, 400,
         R"({"error":"invalid_archive","message":"No primary Bible SQLite database found in archive"})"},
        {"damaged archive entry",
         {test::file_part("a.zip", test::ZipBuilder().add(test::ZipEntry{"KJV.SQLite3", kjv, 0, false, 7u}).build())},
         400, R"({"error":"invalid_archive","message":"ZIP entry CRC-32 mismatch"})"},
    };
    for (const auto& c : cases) {
        auto reply = upload(c.parts);
        EXPECT_EQ(reply.status, c.status) << c.what;
        EXPECT_EQ(reply.body, c.body) << c.what;
    }
    // No name: the service refuses the empty code.
    auto nameless = upload({{"file", std::nullopt, std::nullopt, kjv}});
    EXPECT_EQ(nameless.status, 400u);
    EXPECT_EQ(json::parse(nameless.body)["error"], "invalid_module_code");

    // Without a boundary the refusal is plain text, so it must not be parsed as JSON like the
    // others.
    auto plain = test::request(server.port(), {"POST", kUploadPath, {{"Content-Type", "text/plain"}}, "x"});
    EXPECT_EQ(plain.status, 400u);
    EXPECT_EQ(plain.body, "Invalid `boundary` for `multipart/form-data` request");
    // The `false` leaves the form without its end, so the file part is cut off.
    auto cut = test::request(server.port(), {"POST", kUploadPath, {{"Content-Type", test::kFormContentType}},
                                             test::form_body({test::file_part("KJV.SQLite3", kjv)}, false)});
    EXPECT_EQ(cut.status, 400u);
    EXPECT_EQ(json::parse(cut.body)["error"], "invalid_multipart");
    EXPECT_TRUE(json::parse(cut.body)["message"].get<std::string>().starts_with("Не удалось прочитать файл модуля: "));
    // Nothing in this test installs a module, so one look at the end covers all the refusals
    // above.
    EXPECT_EQ(installed(), (std::set<std::string>{}));
}

TEST_F(ModuleRoutesTest, BodyOverTheLimitIsAnInvalidForm) {
    // Declared over the limit: refused before the body is read.
    test::RawSocket raw(server.port());
    ASSERT_TRUE(raw.connected());
    // 335544321 is 320 * 1024 * 1024 + 1, one byte over the limit. Three body bytes follow, so a
    // server that waited for the rest would run into the read timeout below.
    raw.send("POST " + kUploadPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
             "\r\nContent-Type: " + test::kFormContentType + "\r\nContent-Length: 335544321\r\n\r\n--x");
    auto declared = raw.read_until("}", std::chrono::seconds(10));
    EXPECT_TRUE(declared.starts_with("HTTP/1.1 400")) << declared;
    EXPECT_NE(declared.find(R"("error":"invalid_multipart")"), std::string::npos) << declared;
    // Streamed over the limit: chunked, so no length is declared.
    test::RawSocket streamed(server.port());
    ASSERT_TRUE(streamed.connected());
    streamed.send("POST " + kUploadPath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nContent-Type: " + test::kFormContentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string head = "--" + test::kFormBoundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"KJV.SQLite3\"\r\n\r\n";
    const std::string piece(1u << 20, 'S');
    // Frames bytes as one HTTP chunk: size in hex, CRLF, data, CRLF. A 1 MiB piece starts with
    // "100000".
    auto chunk = [](const std::string& bytes) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n";
    };
    bool sent = streamed.send(chunk(head));
    // 321 pieces of 1 MiB pass the 320 MiB limit even without the part's head. The server may
    // answer and close early, so a failed send just ends the loop and the reply decides the test.
    for (int i = 0; sent && i < 321; ++i) sent = streamed.send(chunk(piece));
    if (sent) streamed.send("0\r\n\r\n");
    auto big = streamed.read_until("}", std::chrono::seconds(30));
    EXPECT_TRUE(big.starts_with("HTTP/1.1 400")) << big.substr(0, 300);
    EXPECT_NE(big.find(R"("error":"invalid_multipart")"), std::string::npos) << big.substr(0, 300);
    EXPECT_EQ(installed(), (std::set<std::string>{}));
}

TEST_F(ModuleRoutesTest, DisplaysMayNotInstallOrRemove) {
    // Installed first without the display's headers, so the refused removal below has a real
    // module to protect and cannot be a plain 404.
    ASSERT_EQ(upload({test::file_part("KJV.SQLite3", kjv)}).status, 200u);
    auto display = test::remote(test::kDisplayToken);
    EXPECT_EQ(upload({test::file_part("WEB.SQLite3", kjv)}, display).status, 403u);
    EXPECT_EQ(remove("KJV", display).status, 403u);
    EXPECT_EQ(installed(), (std::set<std::string>{"KJV.SQLite3"}));
}

}  // namespace
}  // namespace orvane::host
