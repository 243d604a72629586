// The module store over a real folder: which file names are listed and located, the record of
// a module file, and installing and removing files.
#include "infrastructure/scripture/file_module_store.hpp"

#include <gtest/gtest.h>

#include <set>

#include "infrastructure/temp_dir.hpp"
#include "support/bible_files.hpp"

namespace orvane::infra::scripture {
namespace {

namespace stdfs = std::filesystem;
using domain::scripture::Translation;

// Each test gets a fresh data folder and a store over its "bible_modules" subfolder. That
// subfolder does not exist until a test adds or creates something, which the missing-folder case
// relies on.
class FileModuleStoreTest : public ::testing::Test {
protected:
    stdfs::path folder() const { return data.path() / "bible_modules"; }
    stdfs::path add(const std::string& name, const std::string& sql = "") {
        return test::write_bible_module(data.path(), name, sql);
    }
    std::set<std::string> listed_codes() {
        std::set<std::string> out;
        // A set makes the checks independent of directory order, but it also hides two files that
        // share a code.
        for (const auto& t : store.list()) out.insert(t.code);
        return out;
    }
    std::optional<std::string> located(const std::string& code) {
        auto path = store.locate(code);
        if (!path) return std::nullopt;
        return stdfs::path(*path).filename().string();
    }
    // std::get throws when the text is refused as a code, so a bad literal in a test fails at
    // once.
    static domain::ModuleCode code(const std::string& text) {
        return std::get<domain::ModuleCode>(domain::ModuleCode::stem(text));
    }

    // The store calls back into folder() through the captured this, and folder() reads data.
    // Declaring data first means it is built before the store and destroyed after it.
    test::TempDir data;
    FileModuleStore store{[this] { return folder(); }};
};

TEST_F(FileModuleStoreTest, MissingFolderListsAndLocatesNothingAndStaysMissing) {
    EXPECT_TRUE(store.list().empty());
    EXPECT_EQ(store.locate("KJV"), std::nullopt);
    EXPECT_FALSE(stdfs::exists(folder()));
}

TEST_F(FileModuleStoreTest, ListTakesMybibleAndSqlite3ExtensionsOnly) {
    // "c.sqlite", "d.SQLite3.tmp" and "f.zip" have other extensions, and ".sqlite3" is a dot file
    // with no stem. Extensions match in any case, but ".bbl" is stripped only in lower case and
    // repeatedly: "A.bbl.bbl.sqlite3" gives "A", while "X.BBL.mybible" keeps "X.BBL".
    for (const char* name : {"a.SQLite3", "b.bbl.mybible", "c.sqlite", "d.SQLite3.tmp", "e.MYBIBLE", ".sqlite3",
                             "f.zip", "A.bbl.bbl.sqlite3", "X.BBL.mybible"})
        add(name);
    test::write_file(folder() / "a.SQLite3-wal", "");
    // The listing goes by name alone, so even a directory with a module extension appears, as "g".
    stdfs::create_directory(folder() / "g.sqlite3");
    EXPECT_EQ(listed_codes(), (std::set<std::string>{"a", "b", "e", "A", "X.BBL", "g"}));
}

TEST_F(FileModuleStoreTest, TranslationRecordOfAModuleFile) {
    auto bare = add("KJV.SQLite3");
    // With no info rows the name falls back to the code, the language to "ru" and the apocrypha
    // flag to false.
    EXPECT_EQ(translation_at(bare), (Translation{"KJV", "KJV", "KJV", "ru", bare.string(), false}));
    auto described = add("RST+.bbl.mybible", "INSERT INTO info VALUES ('description', 'Синодальный'),"
                                              "('language', 'ru'), ('has_apocrypha', 'true');");
    EXPECT_EQ(translation_at(described),
              (Translation{"RST+", "Синодальный", "RST+", "ru", described.string(), true}));
    // The byte 0xFF is not valid UTF-8. In the path it becomes U+FFFD, the bytes EF BF BD, and the
    // code is left empty rather than carrying a replacement character.
    EXPECT_EQ(translation_at(folder() / "\xFF.sqlite3").file_path, folder().string() + "/\xEF\xBF\xBD.sqlite3");
    EXPECT_EQ(translation_at(folder() / "\xFF.sqlite3").code, "");
}

TEST_F(FileModuleStoreTest, LocateTriesThreeNamesThenScansIgnoringAsciiCase) {
    // The files are added from the lowest rank to the highest, so each new one must take over the
    // answer: ".SQLite3" before ".sqlite3" before ".bbl.mybible".
    add("KJV.bbl.mybible");
    EXPECT_EQ(located("KJV"), "KJV.bbl.mybible");
    add("KJV.sqlite3");
    EXPECT_EQ(located("KJV"), "KJV.sqlite3");
    add("KJV.SQLite3");
    EXPECT_EQ(located("KJV"), "KJV.SQLite3");
    // The scan: any extension, the stem less ".bbl", ASCII case ignored; the exact names are
    // matched with their case.
    add("rst.zip");
    // Locating is wider than listing: a ".zip" file is found here though list() would leave it
    // out.
    EXPECT_EQ(located("RST"), "rst.zip");
    add("Ukr.BBL.mybible");
    EXPECT_EQ(located("UKR.BBL"), "Ukr.BBL.mybible");
    // An upper-case ".BBL" stays in the stem, so this file answers to "UKR.BBL" in any case but
    // not to "ukr".
    EXPECT_EQ(located("ukr"), std::nullopt);
    add("Синод.sqlite3");
    EXPECT_EQ(located("синод"), std::nullopt);  // only A to Z fold
    EXPECT_EQ(located("Синод"), "Синод.sqlite3");
    EXPECT_EQ(located("NONE"), std::nullopt);
}

TEST_F(FileModuleStoreTest, LocateNeverAnswersSqliteSideFiles) {
    stdfs::create_directories(folder());
    for (const char* name : {"WEB.SQLite3-wal", "WEB.SQLite3-shm", "WEB.SQLite3-journal"})
        test::write_file(folder() / name, "");
    EXPECT_EQ(located("WEB"), std::nullopt);
    // A WAL-mode module read once leaves its side files; the module itself is still the answer.
    add("web.bbl.mybible", "PRAGMA journal_mode = WAL;");
    EXPECT_EQ(located("WEB"), "web.bbl.mybible");
    EXPECT_EQ(listed_codes(), (std::set<std::string>{"web"}));
}

TEST_F(FileModuleStoreTest, DanglingLinkIsLocatedButNothingIsCreatedThroughIt) {
    stdfs::create_directories(folder());
    auto target = data.path() / "elsewhere.SQLite3";
    stdfs::create_symlink(target, folder() / "GONE.SQLite3");
    // The link counts as present although its target is not; a check that follows links would miss
    // it.
    EXPECT_EQ(located("GONE"), "GONE.SQLite3");
    auto list = store.list();
    ASSERT_EQ(list.size(), 1u);
    // The module cannot be opened, so its name falls back to the code.
    EXPECT_EQ(list[0].name, "GONE");
    EXPECT_FALSE(stdfs::exists(target));
}

TEST_F(FileModuleStoreTest, InstallWritesTheCodeFileAfterValidation) {
    // The source sits in the same folder, but ".sqlite" is not a listed extension, so it does not
    // show up as a module.
    auto source = add("src.sqlite", "INSERT INTO info VALUES ('description', 'King James');");
    auto bytes = test::read_file(source);
    auto installed = store.install(code("KJV"), bytes, false, true);
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->name, "King James");
    EXPECT_EQ(installed->file_path, (folder() / "KJV.SQLite3").string());
    EXPECT_EQ(test::read_file(folder() / "KJV.SQLite3"), bytes);

    // These bytes are no module either, yet the answer is AlreadyInstalled: without overwriting,
    // the taken name is reported before the content is judged.
    auto again = store.install(code("KJV"), "other", false, true);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, domain::ModuleInstallError::Kind::AlreadyInstalled);
    auto invalid = store.install(code("TXT"), "plain text", true, true);
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().kind, domain::ModuleInstallError::Kind::Invalid);
    EXPECT_EQ(invalid.error().message, "В модуле нет таблицы `books` — это не модуль Библии MyBible");
    // The exact listing shows that the refused install left neither "TXT.SQLite3" nor a temporary.
    EXPECT_EQ(test::entries(folder()), (std::set<std::string>{"KJV.SQLite3", "src.sqlite"}));
    // Stored as "{code}.SQLite3", listed under the code less ".bbl".
    ASSERT_TRUE(store.install(code("A.bbl"), bytes, false, true));
    EXPECT_TRUE(listed_codes().count("A"));
}

TEST_F(FileModuleStoreTest, RemoveDeletesOrSaysWhy) {
    auto path = add("KJV.SQLite3");
    // An empty optional means success; otherwise it holds the system's error text, as the second
    // removal shows.
    EXPECT_EQ(store.remove(path.string()), std::nullopt);
    EXPECT_FALSE(stdfs::exists(path));
    EXPECT_EQ(store.remove(path.string()), "No such file or directory");
}

}  // namespace
}  // namespace orvane::infra::scripture
