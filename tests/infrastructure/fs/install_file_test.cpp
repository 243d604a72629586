/*
 * Runs install_file against a temporary modules folder and checks both its result and what is left
 * on disk. The bytes go to a temporary in the modules folder, the validator sees that path, and a
 * rename puts the file in place once it is accepted. A successful result holds a bool telling
 * whether an older file was replaced; a failed one holds an error kind and a message. Each failure
 * test also checks that the folder holds no leftover temporary or that the message names the
 * failed step.
 */
#include "infrastructure/fs/install_file.hpp"

#include <gtest/gtest.h>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::fs {
namespace {

using domain::ModuleInstallError;
using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;

// For tests whose outcome must not depend on the file's content, so plain text such as "bytes" can
// stand for a database.
ModuleValidator accept_all() {
    return [](const std::filesystem::path&) -> app::Expected<app::Done, std::string> { return app::Done{}; };
}

class InstallFile : public ::testing::Test {
protected:
    TempDir root;
    // Initialised from root, so it must stay declared after it. The folder itself is not created
    // here; a test that needs it beforehand makes it.
    std::filesystem::path modules = root / "songbook_modules";
};

TEST_F(InstallFile, WritesANewFileAndReportsNothingReplaced) {
    auto result = install_file(modules, "hymns.sng.sqlite3", "bytes", false, accept_all());
    ASSERT_TRUE(result);
    // The first check is for success, this one for the value inside: false means there was no
    // older file.
    EXPECT_FALSE(*result);
    EXPECT_EQ(read_file(modules / "hymns.sng.sqlite3"), "bytes");
    EXPECT_EQ(entries(modules), std::set<std::string>{"hymns.sng.sqlite3"});
}

TEST_F(InstallFile, ExistingTargetWithoutOverwriteIsLeftAlone) {
    std::filesystem::create_directories(modules);
    write_file(modules / "a.SQLite3", "old");
    bool validated = false;
    auto result = install_file(modules, "a.SQLite3", "new", false, [&](const std::filesystem::path&) {
        validated = true;
        return app::Expected<app::Done, std::string>(app::Done{});
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ModuleInstallError::Kind::AlreadyInstalled);
    // The existing target is noticed before validation, so a refused install does not pay for
    // checking the file.
    EXPECT_FALSE(validated);
    EXPECT_EQ(read_file(modules / "a.SQLite3"), "old");
    EXPECT_EQ(entries(modules), std::set<std::string>{"a.SQLite3"});
}

TEST_F(InstallFile, OverwriteReplacesAndReportsIt) {
    std::filesystem::create_directories(modules);
    write_file(modules / "a.SQLite3", "old");
    auto result = install_file(modules, "a.SQLite3", "new", true, accept_all());
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    EXPECT_EQ(read_file(modules / "a.SQLite3"), "new");
}

TEST_F(InstallFile, RefusedFileLeavesTheFolderAsItWas) {
    // Captured inside the validator, since the temporary is gone by the time install_file returns.
    std::filesystem::path seen;
    std::string seen_bytes;
    auto result = install_file(modules, "x.sng.sqlite3", "junk", true, [&](const std::filesystem::path& temp) {
        seen = temp;
        seen_bytes = read_file(temp);
        return app::Expected<app::Done, std::string>(app::fail(std::string("Файл не является сборником")));
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ModuleInstallError::Kind::Invalid);
    EXPECT_EQ(result.error().message, "Файл не является сборником");
    // The temporary sits in the destination folder, which keeps the final rename within one
    // directory.
    EXPECT_EQ(seen.parent_path(), modules);
    // The full content is already readable by path when the validator runs.
    EXPECT_EQ(seen_bytes, "junk");
    // The folder made for the install stays, but the refused temporary does not.
    EXPECT_TRUE(entries(modules).empty());
}

TEST_F(InstallFile, FolderThatCannotBeCreatedIsAnIoError) {
    // A regular file where a parent folder is needed makes creating the directory fail.
    write_file(root / "blocker", "");
    auto result = install_file(root / "blocker/sub", "a.SQLite3", "x", false, accept_all());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ModuleInstallError::Kind::Io);
    EXPECT_TRUE(result.error().message.starts_with("Не удалось создать каталог модулей: ")) << result.error().message;
}

TEST_F(InstallFile, FailedRenameKeepsThePreviousTargetAndNoTemporary) {
    // A folder in the target's place makes the final rename fail after validation.
    std::filesystem::create_directories(modules / "a.SQLite3/inside");
    auto result = install_file(modules, "a.SQLite3", "x", true, accept_all());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ModuleInstallError::Kind::Io);
    // Just the start is compared, because the text after it is not fixed by this test.
    EXPECT_TRUE(result.error().message.starts_with("Не удалось установить модуль: ")) << result.error().message;
    EXPECT_TRUE(std::filesystem::is_directory(modules / "a.SQLite3/inside"));
    EXPECT_EQ(entries(modules), std::set<std::string>{"a.SQLite3"});
}

}  // namespace
}  // namespace orvane::infra::fs
