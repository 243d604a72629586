// The background routes through the running server: the list, uploads read from forms, the
// stored files, deletes, restarts and the test reset.
#include <gtest/gtest.h>

#include <fstream>

#include "host/appearance/appearance_rig.hpp"
#include "infrastructure/storage/json_file.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;

// Runs the background routes over HTTP against a server in this process and checks both the
// replies and what lands in the data directory. Each test gets its own rig, so it starts from an
// empty directory and the eight built-in entries below. An upload's reply gives the value that
// later steps cut down to a stored file name, fetch, or look up in the index. The index and the
// files outlive a restart, while demo entries and deletes of built-ins live in the server's
// memory. Tests that write the index by hand stop the server first. The list is compared as text,
// so entry order, key order and spacing all count.
const std::string kFreshList =
    R"j([{"id":"CloudBlue","name":"Синие облака","type":"image","value":"/backgrounds/CloudBlue.jpg"},)j"
    R"j({"id":"CloudElectric","name":"Небо Электрик","type":"image","value":"/backgrounds/CloudElectric.jpg"},)j"
    R"j({"id":"CloudGreen","name":"Изумруд","type":"image","value":"/backgrounds/CloudGreen.jpg"},)j"
    R"j({"id":"CloudOrange","name":"Закат","type":"image","value":"/backgrounds/CloudOrange.jpg"},)j"
    R"j({"id":"Bible1","name":"Библия (Классика)","type":"image","value":"/backgrounds/Bible1.jpg"},)j"
    R"j({"id":"Stars","name":"Звездное небо","type":"image","value":"/backgrounds/Stars.jpg"},)j"
    R"j({"id":"Black","name":"Темный градиент","type":"image","value":"/backgrounds/Black.jpg"},)j"
    R"j({"id":"CloudVideo","name":"Плывущие облака (Видео)","type":"video","value":"/backgrounds/CloudVideo.webm"}])j";

// Compared byte for byte with the reply. The value lies under the client's own `/backgrounds/`
// path, not under the file route that stored uploads use.
const std::string kDemoReply =
    R"({"background":{"id":"bg-MotionChristmas","name":"MotionChristmas","type":"video",)"
    R"("value":"/backgrounds/MotionChristmas.mp4"},"success":true})";

const std::string kEmpty = "Файл фона не передан или пуст";
const std::string kUnsupported =
    "Неподдерживаемый формат файла. Разрешены изображения (JPG, PNG, WebP, GIF) и видео (MP4, WebM).";
// The value of a stored upload starts with this. Cutting off its length leaves the file's name
// inside the backgrounds folder.
const std::string kPrefix = "/api/v1/assets/backgrounds/file/";

// The count 17 is the 0xE0 byte plus the 16 characters after it, so with the three magic bytes the
// picture is 20 bytes long. The space after `\xE0` also ends the hex escape; without it the letter
// `a` would be read as one more hex digit.
const std::string kJpeg = kJpegMagic + std::string("\xE0 a small picture", 17);

using BackgroundRoutes = AppearanceRig;

// Starting the server and listing must not create the folder; it appears with the first stored
// upload.
TEST_F(BackgroundRoutes, AFreshServerListsTheEightBuiltinsAndWritesNothing) {
    auto list = get(kBackgroundsPath);
    EXPECT_EQ(list.status, 200u);
    EXPECT_EQ(list.header("Content-Type"), "application/json");
    EXPECT_EQ(list.body, kFreshList);
    EXPECT_FALSE(std::filesystem::exists(backgrounds_dir()));
}

// Without a form content type the upload route answers 201 with a fixed demo entry and ignores the
// body. Each such post appends another entry with the same id, so ids in the list are not unique
// here.
TEST_F(BackgroundRoutes, APostWithoutAFormAddsOneMoreUnsavedDemoEntry) {
    // The last header names the right boundary and differs in letter case, yet it does not count
    // as a form: the media type is matched with its case.
    const std::vector<Headers> not_forms = {
        {{"Content-Type", "application/json"}},
        {},
        {{"Content-Type", "Multipart/Form-Data; boundary=" + kFormBoundary}},
    };
    for (const auto& headers : not_forms) {
        // The body is a complete form with a picture each time, so the header alone decides the
        // outcome.
        auto reply = call("POST", kBackgroundsPath + "/upload", headers, form_body({file_part("a.jpg", kJpeg)}));
        EXPECT_EQ(reply.status, 201u);
        EXPECT_EQ(reply.body, kDemoReply);
    }
    auto list = json_of(get(kBackgroundsPath));
    // Eight built-ins plus three posts make 11, with the demo entries at indexes 8 to 10.
    ASSERT_EQ(list.size(), 11u);
    for (std::size_t i = 8; i < 11; ++i) EXPECT_EQ(list[i]["id"], "bg-MotionChristmas");
    EXPECT_FALSE(std::filesystem::exists(backgrounds_dir()));
    // Demo entries are kept in memory and not written to the index, so a new server on the same
    // directory is back to the fresh list.
    restart();
    EXPECT_EQ(get(kBackgroundsPath).body, kFreshList);
}

// Runs every case against one server, so accepted uploads pile up in order and the checks after
// the loop can compare the whole index. Changing the order or the number of accepted cases needs
// no edit there, because `created` follows along.
TEST_F(BackgroundRoutes, UploadsTakeTheFormsPartsByTheRules) {
    // Refusal cases fill in the fields up to `error` and leave the rest empty. For a 201 the last
    // four fields are checked; `stored_suffix` is what follows the generated part of the stored
    // name.
    struct Case {
        const char* what;
        std::vector<FormPart> parts;
        unsigned status;
        std::string error;  // for refusals
        std::string name, type, stored_suffix, content;
    };
    // The stored name swaps characters, not bytes: the four Cyrillic letters and the space of
    // "Зима 2024.jpg" become five underscores, giving "_____2024.jpg", while the display name
    // keeps the original stem. Parts are read in order, and a later non-empty file name or content
    // replaces the earlier one; an empty one leaves it alone. So "a.txt" with bytes followed by an
    // empty "b.gif" is stored as b.gif with those bytes. The format is judged by the last
    // extension, and by the part's type when there is no extension.
    const std::vector<Case> cases = {
        {"a picture and a name with spaces",
         {file_part("sunset.jpg", kJpeg, "image/jpeg"), name_part("  Закат  ")},
         201, "", "Закат", "image", "sunset.jpg", kJpeg},
        {"the name first, Cyrillic file name", {name_part("Вечер"), file_part("Зима 2024.jpg", kJpeg)},
         201, "", "Вечер", "image", "_____2024.jpg", kJpeg},
        {"no display name: the stem", {file_part("Зима 2024.jpg", kJpeg)},
         201, "", "Зима 2024", "image", "_____2024.jpg", kJpeg},
        {"a blank name part", {file_part("hall.png", "png"), name_part("   ")}, 201, "", "hall", "image", "hall.png", "png"},
        {"no extension, the part's type", {file_part("photo", "png", "image/png")}, 201, "", "photo", "image", "photo", "png"},
        {"the extension before the type", {file_part("clip.mp4", "mp4", "image/png")}, 201, "", "clip", "video", "clip.mp4", "mp4"},
        {"a blank file name", {file_part("   ", kJpeg, "image/jpeg")}, 201, "", "Мой фон", "image", "background.jpg", kJpeg},
        {"a part without a name is the file", {{std::nullopt, "v.webm", std::nullopt, "webm"}},
         201, "", "v", "video", "v.webm", "webm"},
        {"later parts override the bytes, the name stays",
         {file_part("a.jpg", "first"), {"other", std::nullopt, std::nullopt, "second"}, file_part("", "")},
         201, "", "a", "image", "a.jpg", "second"},
        {"a later file name with the earlier bytes", {file_part("a.txt", "bytes"), file_part("b.gif", "")},
         201, "", "b", "image", "b.gif", "bytes"},
        {"a path in the file name", {file_part("../../etc/x.jpg", kJpeg)}, 201, "", "x", "image", "x.jpg", kJpeg},
        {"only a name", {name_part("Закат")}, 400, kEmpty},
        {"an empty file", {file_part("a.jpg", "")}, 400, kEmpty},
        {"text", {file_part("notes.txt", "hello", "text/plain")}, 400, kUnsupported},
        {"the type in capitals", {file_part("photo", "png", "IMAGE/PNG")}, 400, kUnsupported},
        {"two extensions", {file_part("archive.tar.gz", "gz")}, 400, kUnsupported},
    };
    std::vector<json> created;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = upload_background(c.parts);
        // Stops the whole test on a wrong status, since the steps below parse a reply of the
        // expected kind.
        ASSERT_EQ(reply.status, c.status) << reply.body;
        if (c.status != 201) {
            EXPECT_EQ(reply.body, json({{"error", c.error}}).dump());
            // A refused upload adds nothing to `created`, so the index comparison after the loop
            // also shows that refusals left no entry behind.
            continue;
        }
        auto body = json_of(reply);
        EXPECT_EQ(body["success"], true);
        auto bg = body["background"];
        EXPECT_EQ(bg["name"], c.name);
        EXPECT_EQ(bg["type"], c.type);
        EXPECT_TRUE(has_shape(bg["id"].get<std::string>(), "bg-ffffffff-ffff-4fff-ffff-ffffffffffff")) << bg["id"];
        std::string value = bg["value"];
        ASSERT_TRUE(value.starts_with(kPrefix));
        // The generated part is 40 characters: "bg-" is 3, the UUID 36 and the underscore 1. Hence
        // `substr(3, 36)` for the UUID and `substr(40)` for the rest.
        auto stored = value.substr(kPrefix.size());
        EXPECT_TRUE(has_shape(stored.substr(0, 40), "bg-ffffffff-ffff-4fff-ffff-ffffffffffff_")) << stored;
        EXPECT_NE(stored.substr(3, 36), bg["id"].get<std::string>().substr(3));  // two separate draws
        EXPECT_EQ(stored.substr(40), c.stored_suffix);
        EXPECT_EQ(infra::storage::read_text_file(backgrounds_dir() / stored), c.content);
        created.push_back(bg);
    }
    // The index holds the uploads in order, written as the library writes it.
    nlohmann::ordered_json index = nlohmann::ordered_json::array();
    for (const auto& bg : created)
        index.push_back({{"id", bg["id"]}, {"name", bg["name"]}, {"type", bg["type"]}, {"value", bg["value"]}});
    // A text comparison, so the two-space indent and the unescaped Cyrillic of `dump(2)` are part
    // of what is checked.
    EXPECT_EQ(infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json"), index.dump(2));
    auto list = json_of(get(kBackgroundsPath));
    // Eleven of the sixteen cases are accepted, which makes 19 entries with the built-ins; uploads
    // follow the built-ins.
    ASSERT_EQ(list.size(), 8 + created.size());
    EXPECT_EQ(list.back(), created.back());
}

// These requests do claim to be forms, so they are refused with 400 instead of getting the demo
// entry that a post without a form type gets.
TEST_F(BackgroundRoutes, ABrokenFormStoresNothing) {
    struct Case {
        const char* what;
        std::string content_type;
        std::string body;
    };
    // In the first case the name part is whole and the file part is what gets cut; its bytes must
    // not be stored as a shortened picture.
    const Case cases[] = {
        {"cut off before its boundary", kFormContentType, form_body({name_part("Закат"), file_part("a.jpg", kJpeg)}, false)},
        {"no boundary", "multipart/form-data", form_body({file_part("a.jpg", kJpeg)})},
        {"another boundary", "multipart/form-data; boundary=other", form_body({file_part("a.jpg", kJpeg)})},
        {"an empty body", kFormContentType, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = call("POST", kBackgroundsPath + "/upload", {{"Content-Type", c.content_type}}, c.body);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_EQ(error_of(reply), kEmpty);
    }
    // The folder itself is missing, so a refused form leaves neither a file nor an empty index.
    EXPECT_FALSE(std::filesystem::exists(backgrounds_dir()));
    EXPECT_EQ(get(kBackgroundsPath).body, kFreshList);
}

TEST_F(BackgroundRoutes, NamesThatNeedMendingStillGiveAReadableLibrary) {
    // Raw bytes that are not UTF-8, and a name far over the file system's limit.
    auto odd = upload_background({file_part("caf\xE9.jpg", kJpeg)});
    ASSERT_EQ(odd.status, 201u) << odd.body;
    // 0xE9 alone is not valid UTF-8, so it becomes U+FFFD, the bytes EF BF BD. Left as it was, the
    // name could not be written as JSON: the library's default `dump` throws on invalid UTF-8.
    EXPECT_EQ(json_of(odd)["background"]["name"], "caf\xEF\xBF\xBD");
    // 300 letters and ".webm" are 305 bytes, and the 40 generated characters would bring the
    // stored name to 345, over the 255 checked below. The cut comes out of the stem, so the
    // extension stays and the file keeps its type. The display name is not a file name and keeps
    // its full length.
    auto long_name = std::string(300, 'n') + ".webm";
    auto longer = upload_background({file_part(long_name, "webm")});
    ASSERT_EQ(longer.status, 201u) << longer.body;
    std::string value = json_of(longer)["background"]["value"];
    auto stored = value.substr(kPrefix.size());
    EXPECT_LE(stored.size(), 255u);
    EXPECT_TRUE(stored.ends_with("nnn.webm"));
    EXPECT_EQ(get(value).body, "webm");
    EXPECT_EQ(json_of(longer)["background"]["name"], std::string(300, 'n'));

    restart();
    // Eight built-ins and both uploads: the index written with the mended names reads back in
    // full.
    EXPECT_EQ(json_of(get(kBackgroundsPath)).size(), 10u);
}

// Uploads three files with the same declared type and fetches them back, to show that the served
// type comes from the stored extension.
TEST_F(BackgroundRoutes, StoredFilesAreServedWithTheirTypeCachingAndASandbox) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
    auto uploads = {std::pair<std::string, std::string>{"a.jpg", kJpeg}, {"b.svg", svg}, {"photo", "png"}};
    std::vector<std::string> values;
    for (const auto& [name, content] : uploads) {
        auto reply = upload_background({file_part(name, content, "image/png")});
        ASSERT_EQ(reply.status, 201u);
        values.push_back(json_of(reply)["background"]["value"]);
    }
    // The number is an index into both `values` and `contents`. "photo" was sent as image/png, but
    // has no extension and is served as plain bytes: the declared type is used to accept an
    // upload, not to serve it.
    const std::pair<std::size_t, std::string> served[] = {{0, "image/jpeg"}, {1, "image/svg+xml"}, {2, "application/octet-stream"}};
    const std::string contents[] = {kJpeg, svg, "png"};
    for (const auto& [i, type] : served) {
        SCOPED_TRACE(values[i]);
        auto reply = get(values[i]);
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, contents[i]);
        EXPECT_EQ(reply.header("Content-Type"), type);
        // The age is in seconds: 365 days of 86400. Each stored name holds its own generated UUID,
        // so a long-lived cache entry does not stand in the way of a new upload.
        EXPECT_EQ(reply.header("Cache-Control"), "public, max-age=31536000");
        // An SVG opened by itself is a document that may carry script, as the one above does.
        // `sandbox` without further words and `default-src 'none'` keep a browser from running it.
        EXPECT_EQ(reply.header("Content-Security-Policy"), "default-src 'none'; style-src 'unsafe-inline'; sandbox");
        EXPECT_EQ(reply.header("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(contents[i].size()));
        auto head = call("HEAD", values[i]);
        EXPECT_EQ(head.status, 200u);
        // HEAD must announce the length GET would send while its own body stays empty.
        EXPECT_EQ(head.header("Content-Length"), std::to_string(contents[i].size()));
        EXPECT_TRUE(head.body.empty());
    }
    // Any file of the folder with a safe name is served, listed or not.
    auto index = get(kPrefix + "custom_backgrounds.json");
    EXPECT_EQ(index.status, 200u);
    EXPECT_EQ(index.header("Content-Type"), "application/octet-stream");

    // The folder and the outside file really exist, so the refusals below come from the name check
    // and not from a missing target.
    std::filesystem::create_directories(data.path() / "backgrounds" / "sub");
    std::ofstream(data.path() / "outside.jpg") << "outside";
    // Names are judged after percent-decoding: `%2E%2E` is "..", `%2F` a slash, `%5C` a backslash,
    // `%3A` a colon and `%20` a leading space. `%FF` fails earlier, in the decoding, and so has a
    // different text. A directory passes the name check but is not a file, which gives the same
    // 404 as a missing name.
    const std::pair<std::string, std::pair<unsigned, std::string>> refusals[] = {
        {"..", {400, "Invalid filename"}},
        {"%2E%2E", {400, "Invalid filename"}},
        {"..%2Foutside.jpg", {400, "Invalid filename"}},
        {"a%5Cb.jpg", {400, "Invalid filename"}},
        {"%20a.jpg", {400, "Invalid filename"}},
        {"a%3Ab.jpg", {400, "Invalid filename"}},
        {"missing.jpg", {404, "Background file not found"}},
        {"sub", {404, "Background file not found"}},
        {"%FF", {400, "Invalid URL: path segment is not valid UTF-8"}},
    };
    for (const auto& [name, answer] : refusals) {
        SCOPED_TRACE(name);
        auto reply = get(kPrefix + name);
        EXPECT_EQ(reply.status, answer.first);
        EXPECT_EQ(reply.body, answer.second);
        // The file route refuses in plain text, unlike the JSON errors of uploads and deletes.
        EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
    }
}

TEST_F(BackgroundRoutes, DeletesOfBuiltinUploadedAndUnknownIds) {
    auto uploaded = json_of(upload_background({file_part("a.jpg", kJpeg)}))["background"];
    std::string id = uploaded["id"], value = uploaded["value"];
    auto file = backgrounds_dir() / value.substr(kPrefix.size());
    // Without this check the later one that the file is gone would also pass for an upload that
    // was never stored.
    ASSERT_TRUE(std::filesystem::exists(file));

    auto builtin = call("DELETE", kBackgroundsPath + "/CloudBlue");
    EXPECT_EQ(builtin.status, 200u);
    EXPECT_EQ(builtin.body, R"({"id":"CloudBlue","success":true})");
    // The first delete took the built-in out of the list, so the second finds nothing. The
    // lower-case id further down shows that ids are matched with their case.
    auto again = call("DELETE", kBackgroundsPath + "/CloudBlue");
    EXPECT_EQ(again.status, 404u);
    EXPECT_EQ(again.body, R"({"error":"Фон не найден"})");
    EXPECT_EQ(call("DELETE", kBackgroundsPath + "/cloudblue").status, 404u);

    auto custom = call("DELETE", kBackgroundsPath + "/" + id);
    EXPECT_EQ(custom.status, 200u);
    EXPECT_EQ(custom.body, json({{"id", id}, {"success", true}}).dump());
    EXPECT_FALSE(std::filesystem::exists(file));
    // Deleting the last upload leaves an empty array in the index instead of removing the file.
    EXPECT_EQ(infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json"), "[]");
    EXPECT_EQ(get(value).status, 404u);
    // Eight built-ins less CloudBlue; the upload is gone as well.
    EXPECT_EQ(json_of(get(kBackgroundsPath)).size(), 7u);
    // The upload path is its own route, not an id.
    EXPECT_EQ(call("DELETE", kBackgroundsPath + "/upload").status, 405u);
}

// Makes three changes before the restart: an upload, which is saved, and a built-in delete and a
// demo entry, which are not.
TEST_F(BackgroundRoutes, ARestartBringsBackTheBuiltinsAndTheUploadsButNoDemoEntry) {
    auto uploaded = json_of(upload_background({file_part("a.jpg", kJpeg)}))["background"];
    ASSERT_EQ(call("DELETE", kBackgroundsPath + "/Stars").status, 200u);
    // No content type, so this is the post that adds a demo entry.
    ASSERT_EQ(call("POST", kBackgroundsPath + "/upload").status, 201u);
    restart();
    auto list = json_of(get(kBackgroundsPath));
    auto expected = json::parse(kFreshList);
    // The upload comes after the eight built-ins, with the same id, name, type and value as before
    // the restart.
    expected.push_back(uploaded);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(get(uploaded["value"].get<std::string>()).body, kJpeg);
}

TEST_F(BackgroundRoutes, AHandWrittenIndexIsReadAndOneThatDoesNotReadIsKept) {
    // The server is stopped before the index is replaced, and the new one reads what it finds.
    // Each `ofstream` here is a temporary, so it is flushed and closed at the end of its
    // statement, before the server starts.
    server.reset();
    std::filesystem::create_directories(backgrounds_dir());
    std::ofstream(backgrounds_dir() / "custom_backgrounds.json")
        << R"([{"id":"Stars","name":"Другие","type":"image","value":"/x.jpg"},)"
        << R"({"id":"bg-1","name":"Видео","type":"VIDEO","value":"/api/v1/assets/backgrounds/file/v.webm"},)"
        << R"({"id":"bg-2","name":"Без префикса","type":"gif","value":"/elsewhere/p.gif"},)"
        << R"({"id":"bg-3","name":"Побег","type":"image","value":"/api/v1/assets/backgrounds/file/../outside.jpg"}])";
    std::ofstream(data.path() / "outside.jpg") << "not the library's";
    server = std::make_unique<AppServer>(data.path());
    auto list = json_of(get(kBackgroundsPath));
    // Eight built-ins and three of the four entries. The one with the id "Stars" is dropped in
    // favour of the built-in, which the name at index 5 confirms. "VIDEO" is read as "video" and
    // the unknown type "gif" as "image". bg-1 is listed although no v.webm exists in the folder.
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[5]["name"], "Звездное небо");
    EXPECT_EQ(list[8], json({{"id", "bg-1"}, {"name", "Видео"}, {"type", "video"},
                             {"value", "/api/v1/assets/backgrounds/file/v.webm"}}));
    EXPECT_EQ(list[9]["type"], "image");
    // A stored name that is not one plain file name reaches nothing outside the folder.
    ASSERT_EQ(call("DELETE", kBackgroundsPath + "/bg-3").status, 200u);
    EXPECT_TRUE(std::filesystem::exists(data.path() / "outside.jpg"));
    // The entry without the prefix is listed, and left out of the next write.
    auto index = json::parse(*infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json"));
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]["id"], "bg-1");

    server.reset();
    // Valid JSON, but the entry has no `value`. The index is then not used at all, and the list is
    // the fresh one.
    const std::string damaged = R"([{"id":"bg-1","name":"Видео","type":"video"}])";
    std::ofstream(backgrounds_dir() / "custom_backgrounds.json") << damaged;
    server = std::make_unique<AppServer>(data.path());
    EXPECT_EQ(get(kBackgroundsPath).body, kFreshList);
    // The new upload writes a new index holding just itself; the unreadable text is found
    // unchanged in the `.bad` file beside it.
    ASSERT_EQ(upload_background({file_part("a.jpg", kJpeg)}).status, 201u);
    EXPECT_EQ(infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json.bad"), damaged);
    EXPECT_EQ(json::parse(*infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json")).size(), 1u);
}

TEST_F(BackgroundRoutes, DisplaysMayListAndFetchButNotChange) {
    auto uploaded = json_of(upload_background({file_part("a.jpg", kJpeg)}))["background"];
    const auto display = remote(kDisplayToken);
    EXPECT_EQ(get(kBackgroundsPath, display).status, 200u);
    EXPECT_EQ(get(uploaded["value"].get<std::string>(), display).status, 200u);
    // A display is known but not allowed to change anything, hence 403, also for the post that
    // would add a demo entry. An unknown token gets 401, even for the list.
    EXPECT_EQ(upload_background({file_part("b.jpg", kJpeg)}, display).status, 403u);
    EXPECT_EQ(call("POST", kBackgroundsPath + "/upload", display).status, 403u);
    EXPECT_EQ(call("DELETE", kBackgroundsPath + "/" + uploaded["id"].get<std::string>(), display).status, 403u);
    EXPECT_EQ(get(kBackgroundsPath, remote("no-such-token")).status, 401u);
    EXPECT_EQ(upload_background({file_part("c.jpg", kJpeg)}, remote(kOperatorToken)).status, 201u);
    // Eight built-ins, a.jpg and the operator's c.jpg: the refused posts added nothing.
    EXPECT_EQ(json_of(get(kBackgroundsPath)).size(), 10u);
}

// Follows each listed value to the client's files on the same server, so a renamed or missing
// picture fails here. The first bytes and the size rule out a small error page or placeholder
// answered with 200.
TEST_F(BackgroundRoutes, EveryBuiltinValueIsARealFileOfTheClient) {
    for (const auto& bg : json_of(get(kBackgroundsPath))) {
        std::string value = bg["value"];
        SCOPED_TRACE(value);
        auto reply = get(value);
        ASSERT_EQ(reply.status, 200u);
        bool video = bg["type"] == "video";
        EXPECT_EQ(reply.header("Content-Type"), video ? "video/webm" : "image/jpeg");
        EXPECT_TRUE(reply.body.starts_with(video ? kWebmMagic : kJpegMagic));
        EXPECT_GT(reply.body.size(), 100'000u);
    }
    // The demo entry's value has no file behind it in the client, so fetching it gives 404.
    auto demo = get("/backgrounds/MotionChristmas.mp4");
    EXPECT_EQ(demo.status, 404u);
    EXPECT_EQ(demo.body, "not found");
}

}  // namespace
}  // namespace orvane::test
