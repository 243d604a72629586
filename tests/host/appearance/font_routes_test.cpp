// The font routes through the running server: uploads by the format table, families from name
// tables and file names, duplicates, the file route, deletes and the test reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "host/appearance/appearance_rig.hpp"
#include "infrastructure/appearance/freetype_font_names.hpp"
#include "infrastructure/storage/json_file.hpp"
#include "support/sfnt_writer.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;

// Runs the font routes over HTTP against a server in this process, mostly with small fonts built
// in memory. An upload has to pass a check of its extension and its first bytes; its family then
// comes from the font's name table or, failing that, from the file name. The replies are compared
// with the stored files and the index in the fonts folder. Each test starts from its own empty
// data directory. The last test also covers backgrounds, because the test reset treats the two
// libraries differently.
const std::string kEmpty = "Файл шрифта не передан или пуст";
const std::string kUnsupported = "Неподдерживаемый формат файла. Разрешены шрифты TTF, OTF и WOFF2.";
// A stored font's URL starts with this; the rest is its file name in the fonts folder.
const std::string kPrefix = "/api/v1/assets/fonts/file/";
// Read from the system, not from the repository. Without it the DejaVu test fails instead of being
// skipped.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The family is name ID 1 and stands second, after the style in ID 2, so taking the first record
// would give "Regular". The underscore is turned into a space, which makes the family "Hall Sans".
const std::string kHallSans = sfnt_font({windows_name(2, "Regular"), windows_name(1, "Hall_Sans")});
// Has a family name, but in a Macintosh record, which is not used; such a font is named after its
// file.
const std::string kMacOnly = sfnt_font({{1, 0, 0, 1, "Mac Family"}});

using FontRoutes = AppearanceRig;

// Runs every case on one server, so the five accepted fonts build up the list and index compared
// at the end.
TEST_F(FontRoutes, UploadsAreAcceptedByNameAndSignatureAndNamedByTheirNameTable) {
    // A refusal leaves the last three fields empty. `family` comes from the font or its file name,
    // while `name` is the display name, which falls back to the family when the form sends none.
    struct Case {
        const char* what;
        std::vector<FormPart> parts;
        unsigned status;
        std::string error;
        std::string family, name, stored_suffix;
    };
    // Extension and content are checked separately: the same bytes pass as .TTF and fail as .ttc,
    // and "wOFF" bytes fail under .woff. A TrueType font named .woff2 is accepted, and its name
    // table is still read. Three bytes are too few for a four-byte signature. In stored names each
    // character outside the plain set becomes one underscore: the 13 characters of "Моя
    // гарнитура", space included, give 13. As with backgrounds, a later part replaces the bytes,
    // so a text part turns a good font into unsupported data.
    const std::vector<Case> cases = {
        {"a name table family", {file_part("Font.TTF", kHallSans)}, 201, "", "Hall Sans", "Hall Sans", "Font.TTF"},
        {"macintosh records only: the stem", {file_part("Моя гарнитура.otf", kMacOnly), name_part("  Титры ")},
         201, "", "Моя гарнитура", "Титры", "_____________.otf"},
        {"OTTO without CFF data: the stem", {file_part("Display_Bold.otf", sfnt_font({windows_name(1, "X")}, "OTTO"))},
         201, "", "Display Bold", "Display Bold", "Display_Bold.otf"},
        {"a woff2 name with TrueType content", {file_part("web.woff2", sfnt_font({windows_name(1, "Web")}))},
         201, "", "Web", "Web", "web.woff2"},
        {"a blank file name", {file_part("  ", sfnt_font({}))}, 201, "", "Orvane Custom", "Orvane Custom", "font.ttf"},
        {"a collection", {file_part("family.ttc", kHallSans)}, 400, kUnsupported},
        {"WOFF 1.0", {file_part("old.woff", "wOFF" + kHallSans)}, 400, kUnsupported},
        {"three bytes", {file_part("tiny.ttf", std::string("\0\1\0", 3))}, 400, kUnsupported},
        {"a later text part is the data",
         {file_part("late.ttf", sfnt_font({windows_name(1, "Late")})), {"title", std::nullopt, std::nullopt, "Заголовок"}},
         400, kUnsupported},
        {"only a name", {name_part("Титры")}, 400, kEmpty},
        {"an empty file", {file_part("a.ttf", "")}, 400, kEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = upload_font(c.parts);
        ASSERT_EQ(reply.status, c.status) << reply.body;
        if (c.status != 201) {
            EXPECT_EQ(reply.body, json({{"error", c.error}}).dump());
            continue;
        }
        auto font = json_of(reply)["font"];
        EXPECT_EQ(written_keys(reply.body), (std::vector<std::string>{"font", "success"}));
        EXPECT_EQ(font.begin().key(), "family");
        EXPECT_EQ(font["family"], c.family);
        EXPECT_EQ(font["name"], c.name);
        EXPECT_TRUE(has_shape(font["id"].get<std::string>(), "font-ffffffff-ffff-4fff-ffff-ffffffffffff"));
        std::string url = font["url"];
        ASSERT_TRUE(url.starts_with(kPrefix));
        // The generated part is 42 characters: "font-" is 5, the UUID 36 and the underscore 1. The
        // UUID in the file name is drawn apart from the one in the id.
        EXPECT_EQ(url.substr(kPrefix.size() + 42), c.stored_suffix);
        EXPECT_NE(url.substr(kPrefix.size() + 5, 36), font["id"].get<std::string>().substr(5));
    }
    auto list = get(kFontsPath);
    EXPECT_EQ(list.status, 200u);
    // The ordered type keeps the keys as the server wrote them, with `id` first. The plain type
    // sorts them, which would put `family` first, and the dump would no longer match the index
    // file.
    auto fonts = nlohmann::ordered_json::parse(list.body);
    ASSERT_EQ(fonts.size(), 5u);
    EXPECT_EQ(fonts[0].begin().key(), "id");
    EXPECT_EQ(infra::storage::read_text_file(fonts_dir() / "custom_fonts.json"), fonts.dump(2));
}

TEST_F(FontRoutes, DejaVuSansEndToEndAndWoffTwoStoredButNeverParsed) {
    auto ttf = infra::storage::read_text_file(kDejaVu);
    ASSERT_TRUE(ttf) << kDejaVu << " (fonts-dejavu-core) is missing";
    auto dejavu = json_of(upload_font({file_part("dejavu.ttf", *ttf)}))["font"];
    EXPECT_EQ(dejavu["family"], "DejaVu Sans");
    EXPECT_EQ(get(dejavu["url"].get<std::string>()).body, *ttf);

    // Written beside the fonts folder, not into it, so it is input for the tool and not part of
    // the library. The temporary stream is closed at the end of the statement, before the command
    // reads the file.
    std::ofstream(data.path() / "hall.ttf", std::ios::binary) << kHallSans;
    // The tool puts its result, hall.woff2, next to its input.
    auto command = "woff2_compress '" + (data.path() / "hall.ttf").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "woff2_compress (woff2) is missing";
    auto woff2 = *infra::storage::read_text_file(data.path() / "hall.woff2");
    infra::appearance::FreetypeLibrary freetype;
    // Establishes that FreeType can read this WOFF2 file here. If it could not, the family would
    // come from the file name in any case, and the check below would prove nothing.
    auto records = infra::appearance::freetype_name_records(freetype, woff2);
    ASSERT_TRUE(records) << "this FreeType reads WOFF2, which the upload must not ask it to";
    auto reply = upload_font({file_part("Web_Only.woff2", woff2)});
    ASSERT_EQ(reply.status, 201u);
    auto font = json_of(reply)["font"];
    // The name table says "Hall Sans"; getting the stem of "Web_Only.woff2" shows that the table
    // was not consulted.
    EXPECT_EQ(font["family"], "Web Only");
    auto served = get(font["url"].get<std::string>());
    EXPECT_EQ(served.header("Content-Type"), "font/woff2");
    EXPECT_EQ(served.body, woff2);
}

// Fonts are matched by content. The second upload has another file name, extension and display
// name, and still gets 201 with the first font's reply, so its own names are dropped.
TEST_F(FontRoutes, TheSameBytesTwiceAreTheFirstFont) {
    auto first = upload_font({file_part("a.ttf", kHallSans), name_part("First")});
    auto second = upload_font({file_part("b.woff2", kHallSans), name_part("Second")});
    ASSERT_EQ(first.status, 201u);
    ASSERT_EQ(second.status, 201u);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(json_of(get(kFontsPath)).size(), 1u);
    EXPECT_EQ(entries_of(fonts_dir()).size(), 2u);  // the file and the index
}

TEST_F(FontRoutes, TheFileRouteAndDeletes) {
    auto font = json_of(upload_font({file_part("Hall.ttf", kHallSans)}))["font"];
    std::string url = font["url"], id = font["id"];
    auto served = get(url);
    EXPECT_EQ(served.status, 200u);
    EXPECT_EQ(served.body, kHallSans);
    EXPECT_EQ(served.header("Content-Type"), "font/ttf");
    EXPECT_EQ(served.header("Cache-Control"), "public, max-age=31536000");
    EXPECT_EQ(served.header("Content-Security-Policy"), "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    EXPECT_EQ(served.header("X-Content-Type-Options"), "nosniff");
    // As with backgrounds, the index can be fetched by name and is sent as plain bytes, since its
    // extension is not a font's.
    EXPECT_EQ(get(kPrefix + "custom_fonts.json").header("Content-Type"), "application/octet-stream");
    for (const char* bad : {"..", "a%2Fb.ttf"}) {
        auto refused = get(kPrefix + bad);
        EXPECT_EQ(refused.status, 400u);
        EXPECT_EQ(refused.body, "Invalid filename");
    }
    auto missing = get(kPrefix + "missing.ttf");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, "Font file not found");

    EXPECT_EQ(call("DELETE", kFontsPath + "/font-unknown").body, R"({"error":"Шрифт не найден"})");
    auto deleted = call("DELETE", kFontsPath + "/" + id);
    EXPECT_EQ(deleted.status, 200u);
    EXPECT_EQ(deleted.body, json({{"id", id}, {"success", true}}).dump());
    // After the delete the id is unknown, the file is gone and the index is an empty array, not a
    // missing file.
    EXPECT_EQ(call("DELETE", kFontsPath + "/" + id).status, 404u);
    EXPECT_EQ(get(url).status, 404u);
    EXPECT_EQ(get(kFontsPath).body, "[]");
    EXPECT_EQ(infra::storage::read_text_file(fonts_dir() / "custom_fonts.json"), "[]");
}

// Here a post without a form is an error, where the background route answers it with a demo entry.
// All five cases get the same reply as a form with no data, the oversized one included.
TEST_F(FontRoutes, RequestsThatCarryNoUsableFormGetTheEmptyReply) {
    const std::string form = form_body({file_part("a.ttf", kHallSans)});
    struct Case {
        const char* what;
        Headers headers;
        std::string body;
    };
    // In the last case the filler alone is `2u << 20`, or 2097152 bytes, so the body is over the
    // limit whatever the font and the form add. It starts with a valid font, so its signature is
    // not what gets it refused.
    const std::vector<Case> cases = {
        {"no content type", {}, form},
        {"the media type in capitals", {{"Content-Type", "Multipart/Form-Data; boundary=" + kFormBoundary}}, form},
        {"JSON", {{"Content-Type", "application/json"}}, "{}"},
        {"no boundary", {{"Content-Type", "multipart/form-data"}}, form},
        {"over the 2 MiB limit", {{"Content-Type", kFormContentType}},
         form_body({file_part("big.ttf", kHallSans + std::string(2u << 20, 'x'))})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = call("POST", kFontsPath + "/upload", c.headers, c.body);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_EQ(reply.body, json({{"error", kEmpty}}).dump());
    }
    EXPECT_EQ(get(kFontsPath).body, "[]");
    EXPECT_FALSE(std::filesystem::exists(fonts_dir()));
}

TEST_F(FontRoutes, DisplaysMayFetchButNotChange) {
    auto font = json_of(upload_font({file_part("Hall.ttf", kHallSans)}))["font"];
    const auto display = remote(kDisplayToken);
    EXPECT_EQ(get(kFontsPath, display).status, 200u);
    EXPECT_EQ(get(font["url"].get<std::string>(), display).status, 200u);
    // The bytes differ from the stored font's. With the same ones, the count of 1 below would hold
    // even if the upload had gone through, because duplicates are merged.
    EXPECT_EQ(upload_font({file_part("b.ttf", kMacOnly)}, display).status, 403u);
    EXPECT_EQ(call("DELETE", kFontsPath + "/" + font["id"].get<std::string>(), display).status, 403u);
    EXPECT_EQ(json_of(get(kFontsPath)).size(), 1u);
}

// Changes both libraries, resets, then restarts. Fonts lose their files and end with an empty
// index on disk. For backgrounds the deleted CloudBlue returns and the upload leaves the list.
TEST_F(FontRoutes, TheTestResetKeepsBuiltinBackgroundsAndDeletesEveryFont) {
    auto background = json_of(upload_background({file_part("a.jpg", kJpegMagic + "x")}))["background"];
    ASSERT_EQ(call("DELETE", kBackgroundsPath + "/CloudBlue").status, 200u);
    ASSERT_EQ(upload_font({file_part("a.ttf", kHallSans)}).status, 201u);
    // Different bytes from the first font, so two font files are stored and the reset has more
    // than one to delete.
    ASSERT_EQ(upload_font({file_part("b.otf", kMacOnly)}).status, 201u);
    // Taken before the reset, to show afterwards that the background index was not rewritten.
    auto index_before = infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json");

    auto reset = call("POST", "/api/v1/test/reset");
    EXPECT_EQ(reset.status, 200u);
    auto list = json_of(get(kBackgroundsPath));
    EXPECT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0]["id"], "CloudBlue");
    EXPECT_EQ(get(kFontsPath).body, "[]");
    EXPECT_EQ(entries_of(fonts_dir()), (std::set<std::string>{"custom_fonts.json"}));
    EXPECT_EQ(infra::storage::read_text_file(fonts_dir() / "custom_fonts.json"), "[]");
    // Backgrounds are reset in memory only: the index and the file stay until the next change.
    EXPECT_EQ(infra::storage::read_text_file(backgrounds_dir() / "custom_backgrounds.json"), index_before);
    EXPECT_EQ(get(background["value"].get<std::string>()).status, 200u);
    restart();
    // Eight built-ins and the uploaded background, which the new server reads back from the
    // untouched index.
    EXPECT_EQ(json_of(get(kBackgroundsPath)).size(), 9u);
}

}  // namespace
}  // namespace orvane::test
