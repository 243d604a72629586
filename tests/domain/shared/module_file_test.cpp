/*
 * Checks the rules for module names, module files and download addresses. ModuleName cleans a name
 * and either accepts it or returns an error text, and ModuleCode applies the same rules and adds
 * the file ending. The suffix functions work the other way, from a file name to its stem and,
 * where asked, its kind of content. The last checks look at the first bytes of a file and at the
 * scheme and authority of a URL.
 */
#include "domain/shared/module_file.hpp"

#include <gtest/gtest.h>

namespace orvane::domain {
namespace {

const std::string kEmpty = "Пустое или слишком длинное имя модуля";
const std::string kDots = "Имя модуля не может содержать '..'";
const std::string kSeparator = "Имя модуля не может содержать разделитель пути";
// The refused character follows in quotes, written as an escape if it would not be visible.
const std::string kBadChar = "Недопустимый символ в имени модуля: ";

// The fill constructor of std::string repeats a single byte, so a two-byte letter needs this loop.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(ModuleNameParse, CleansUpThenAppliesTheRulesInOrder) {
    struct Case {
        std::string in;
        std::string want;  // the name, or the error text
        bool ok;
    };
    // The rules run in a fixed order and the first one broken gives the message: length, dots,
    // separator, then single characters. Length is counted in characters after the clean-up, so 64
    // Cyrillic letters pass although they take 128 bytes. "..." loses its trailing full stops and
    // is then reported as empty, while ".abc" keeps its leading dot and gets the message about
    // dots.
    const Case cases[] = {
        {"  Синодальный перевод (RST+).  ", "Синодальный перевод (RST+)", true},
        {"abc...", "abc", true},
        {"abc. .", "abc.", true},  // trailing full stops go before the second trim
        {"\xC2\xA0hymns\xE3\x80\x80", "hymns", true},
        {"King James\u2019 Bible", "King James\u2019 Bible", true},
        {"NRT_2011-rev", "NRT_2011-rev", true},
        {"Ⅻ²", "Ⅻ²", true},  // letter and other numbers
        {repeat("я", 64), repeat("я", 64), true},
        {repeat("я", 65), kEmpty, false},
        {"...", kEmpty, false},
        {".", kEmpty, false},
        {"   ", kEmpty, false},
        {"", kEmpty, false},
        {".abc", kDots, false},
        {"a..b", kDots, false},
        {"a/b", kSeparator, false},
        {"a\\b", kSeparator, false},
        {"a/b:c", kSeparator, false},  // the separator rule comes before the character check
        {"a:b", kBadChar + "':'", false},
        {"a&b", kBadChar + "'&'", false},
        {"a\tb", kBadChar + "'\\t'", false},
        {"a\nb", kBadChar + "'\\n'", false},
        {std::string("a\0b", 3), kBadChar + "'\\0'", false},
        {"a\xC2\xA0" "b", kBadChar + "'\\u{a0}'", false},         // no-break space
        {"a\xE2\x80\x8B" "b", kBadChar + "'\\u{200b}'", false},   // format character
        {"e\xCC\x81", kBadChar + "'\\u{301}'", false},            // combining mark
        {"a\"b", kBadChar + "'\"'", false},
        {"a\xFF" "b", kBadChar + "'\uFFFD'", false},              // not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto got = ModuleName::parse(c.in);
        if (c.ok) {
            // The streamed message is evaluated only when the assertion fails, and then the
            // variant does hold the error text; otherwise std::get would throw.
            ASSERT_TRUE(std::holds_alternative<ModuleName>(got)) << std::get<std::string>(got);
            EXPECT_EQ(std::get<ModuleName>(got).text(), c.want);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(got));
            EXPECT_EQ(std::get<std::string>(got), c.want);
        }
    }
}

TEST(ModuleCode, FollowsTheNameRulesAndNamesItsFile) {
    // The spaces are trimmed first, so they do not end up in the file name.
    auto code = ModuleCode::stem(" RST+ ");
    ASSERT_TRUE(std::holds_alternative<ModuleCode>(code));
    EXPECT_EQ(std::get<ModuleCode>(code).file_name(), "RST+.SQLite3");
    EXPECT_EQ(std::get<std::string>(ModuleCode::stem("a..b")), kDots);
}

TEST(ModuleKindAndStem, ContainerSuffixesThenOneContentSuffix) {
    struct Case {
        std::string in;
        ModuleKind kind;
        std::string stem;
    };
    // Folders are dropped at either kind of slash, then container endings are taken off one after
    // another, then a single content suffix: "a.plan.plan" keeps one ".plan". In
    // "x.songbook.bbl.mybible" the last two endings go with the container, so ".songbook" decides
    // the kind. Without a content suffix the kind is Bible.
    const Case cases[] = {
        {"RST+.SQLite3", ModuleKind::Bible, "RST+"},
        {"songs.SNG.SQLITE3", ModuleKind::Songbook, "songs"},
        {"x.commentaries.sqlite3", ModuleKind::Commentaries, "x"},
        {"dir/KJV.bbl.mybible.zip", ModuleKind::Bible, "KJV"},
        {"c:\\in\\a.sng.sqlite3.zip", ModuleKind::Songbook, "a"},
        {"x.songbook.bbl.mybible", ModuleKind::Songbook, "x"},
        {"a.plan.plan", ModuleKind::Plan, "a.plan"},
        {"X.CrossReferences", ModuleKind::CrossReferences, "X"},
        {"plain", ModuleKind::Bible, "plain"},
        {".zip", ModuleKind::Bible, ""},
        {"Hymns.zip", ModuleKind::Bible, "Hymns"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto [kind, stem] = module_kind_and_stem(c.in);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(stem, c.stem);
    }
}

TEST(StripModuleFileSuffix, FirstMatchingRowWins) {
    EXPECT_FALSE(strip_module_file_suffix(""));
    EXPECT_FALSE(strip_module_file_suffix("notes.txt"));
    auto bible = strip_module_file_suffix("KJV.BBL.MyBible");
    ASSERT_TRUE(bible);
    EXPECT_EQ(bible->rest, "KJV");
    EXPECT_EQ(bible->kind, ModuleKind::Bible);
    auto whole = strip_module_file_suffix(".sqlite");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->rest, "");
    // The suffix matched but says nothing about the content. That differs both from no match at
    // all and from a Bible.
    EXPECT_EQ(whole->kind, std::nullopt);
}

TEST(ModuleStemFromFileName, OneContainerSuffixElseTheLastExtension) {
    // Only one container ending goes, so "KJV.bbl.mybible.zip" keeps ".bbl.mybible", where
    // module_kind_and_stem would give "KJV". Another name loses its last extension, and a name
    // that starts with its only dot stays whole.
    const std::pair<std::string, std::string> cases[] = {
        {"KJV.zip", "KJV"},
        {"KJV.bbl.mybible.zip", "KJV.bbl.mybible"},
        {"up/notes.tar.gz", "notes.tar"},
        {".hidden", ".hidden"},
        {"RST", "RST"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(module_stem_from_file_name(in), want) << in;
}

TEST(ModuleHeaders, NeedTheWholeSignature) {
    EXPECT_TRUE(is_zip_header(std::string("PK\x03\x04rest")));
    EXPECT_FALSE(is_zip_header(std::string("PK\x03")));
    // The signature is 16 bytes and ends in a NUL. The length is passed because the literal would
    // otherwise stop at that NUL.
    EXPECT_TRUE(is_sqlite_header(std::string("SQLite format 3\0page", 20)));
    // These are the 15 visible characters without the closing NUL, so the signature is incomplete.
    EXPECT_FALSE(is_sqlite_header("SQLite format 3"));
    EXPECT_FALSE(is_sqlite_header(std::string("SQLite format 3X", 16)));
}

TEST(DownloadUrls, HttpOrHttpsWithAPlainAuthority) {
    const std::pair<std::string, bool> allowed[] = {
        {"HTTPS://Example.org/mod.zip", true},
        {"http://h/path@x", true},
        {"http://", false},
        {"https://user@host/x", false},
        {"ftp://host/x", false},
        {" https://host/x", false},
        {"https://host/a b", false},
        {"https://host/\x7f", false},
        {"", false},
        {"https://?q", false},
    };
    for (const auto& [url, want] : allowed) EXPECT_EQ(allowed_download_url(url), want) << url;

    // The scheme is matched in any case and is the only part replaced; the host and path keep
    // their letters. Other schemes have no counterpart and give no value.
    EXPECT_EQ(alternate_scheme_url("HTTP://Host/Path"), "https://Host/Path");
    EXPECT_EQ(alternate_scheme_url("https://h/x"), "http://h/x");
    EXPECT_EQ(alternate_scheme_url("ftp://h/x"), std::nullopt);
}

}  // namespace
}  // namespace orvane::domain
