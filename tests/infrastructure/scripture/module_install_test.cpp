// Installing and removing modules through the scripture service over the real store and ZIP
// reader: each refusal with its payload, the code chosen, the folder left as it was after a
// failure, and one revision bump per success.
#include <gtest/gtest.h>

#include <atomic>

#include "infrastructure/scripture/file_module_store.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/bible_files.hpp"
#include "support/zip_builder.hpp"

namespace orvane::infra::scripture {
namespace {

namespace stdfs = std::filesystem;
using app::scripture::ScriptureError;
using app::scripture::UploadedModule;
using Kind = ScriptureError::Kind;

// Stands in for the content revision. The fixture and the service share one instance, so a test
// can read how many bumps the service made; the count starts at zero.
class CountingRevision final : public app::ContentRevision {
public:
    std::uint64_t revision() const override { return count; }
    void bump() override { ++count; }
    std::atomic<std::uint64_t> count{0};
};

// Module files are built in source and installed into data. Keeping the two apart means that
// anything found in folder() was put there by the service.
class ModuleInstallTest : public ::testing::Test {
protected:
    ModuleInstallTest() {
        module_bytes = test::read_file(test::write_bible_module(
            source.path(), "m.sqlite", "INSERT INTO info VALUES ('description', 'King James');"));
        // The revision is a member initialised before this body runs, so the service receives a
        // live pointer.
        service = build_service_at([this] { return folder(); }, revision);
    }
    stdfs::path folder() const { return data.path() / "bible_modules"; }
    // Flattens a result into one string, so success and refusal can share a table column. The
    // error kind is printed as its number; refused() builds the same form for the expected side,
    // and the two must change together.
    std::string outcome(const UploadedModule& upload) {
        auto got = service->install_upload(upload);
        if (got) return "installed " + got->code + " " + got->name;
        return "error " + std::to_string(static_cast<int>(got.error().kind)) + " " + got.error().payload;
    }
    static std::string refused(Kind kind, const std::string& payload = "") {
        return "error " + std::to_string(static_cast<int>(kind)) + " " + payload;
    }

    test::TempDir data, source;
    std::string module_bytes;
    std::shared_ptr<CountingRevision> revision = std::make_shared<CountingRevision>();
    std::shared_ptr<app::scripture::ScriptureService> service;
};

TEST_F(ModuleInstallTest, UploadsRefusedLeaveNothingAndDoNotBump) {
    // The last argument leaves out the standard tables, which gives a real SQLite file that is not
    // a Bible module.
    std::string not_bible = test::read_file(test::write_bible_module(source.path(), "x.sqlite", "CREATE TABLE other (x);", false));
    struct Case {
        const char* what;
        UploadedModule upload;
        std::string expected;
    };
    // The order of checks shows in the cases. Empty content wins over a bad code. The cap is 300 x
    // 1,048,576 = 314,572,800 bytes, and the size is refused before anyone notices that the
    // content is not SQLite. The damaged entry declares a CRC-32 of 1 that its data does not have.
    // A bad typed code is refused even though the file name beside it would do.
    const Case cases[] = {
        {"empty, even with a bad code", {"", "x", "../x"}, refused(Kind::EmptyFile)},
        {"one byte over the cap", {std::string(314'572'801, 'S'), "KJV.SQLite3"}, refused(Kind::TooLarge)},
        {"ZIP without a Bible", {test::ZipBuilder().add("songs.sng.sqlite3", module_bytes).build(), "a.zip"},
         refused(Kind::InvalidArchive, "No primary Bible SQLite database found in archive")},
        {"ZIP with a damaged entry",
         {test::ZipBuilder().add(test::ZipEntry{"KJV.SQLite3", module_bytes, 0, false, 1u}).build(), "a.zip"},
         refused(Kind::InvalidArchive, "ZIP entry CRC-32 mismatch")},
        {"text file", {"just text", "KJV.SQLite3"}, refused(Kind::NotASqliteModule)},
        {"SQLite without tables", {not_bible, "KJV.SQLite3"},
         refused(Kind::InvalidModule, "В модуле нет таблицы `books` — это не модуль Библии MyBible")},
        {"no name at all", {module_bytes}, refused(Kind::InvalidModuleCode, "")},
        {"typed code with a forbidden character", {module_bytes, "KJV.SQLite3", "a|b"}, refused(Kind::InvalidModuleCode, "")},
    };
    for (const auto& c : cases) {
        auto got = outcome(c.upload);
        // Module name messages are the rule's own; only their presence is this test's concern.
        if (c.expected.starts_with(refused(Kind::InvalidModuleCode))) EXPECT_TRUE(got.starts_with(c.expected)) << c.what;
        else EXPECT_EQ(got, c.expected) << c.what;
    }
    // A refusal may or may not have created the folder; either way it must hold no file.
    EXPECT_TRUE(!stdfs::exists(folder()) || test::entries(folder()).empty());
    EXPECT_EQ(revision->count, 0u);
}

TEST_F(ModuleInstallTest, CodeComesFromTheTypedCodeOrTheFileName) {
    struct Case {
        UploadedModule upload;
        std::string code;
    };
    // A blank typed code counts as none, so the file name is used. A typed code loses its module
    // extension like a file name does: "RST+.bbl.mybible" gives "RST+". In the archive the
    // "__MACOSX" entry comes first and also ends in ".SQLite3", but it must be passed over.
    const Case cases[] = {
        {{module_bytes, "KJV.SQLite3", "  "}, "KJV"},
        {{module_bytes, "upload.bin", "RST+.bbl.mybible"}, "RST+"},
        {{module_bytes, std::nullopt, "WEB"}, "WEB"},
        {{test::ZipBuilder().add("__MACOSX/._UKR.SQLite3", "fork").add("UKR.SQLite3", module_bytes).build(), "UKR.zip"},
         "UKR"},
    };
    // All cases run against one service, so the expected count grows with each install.
    std::uint64_t bumps = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.upload), "installed " + c.code + " King James");
        EXPECT_EQ(revision->count, ++bumps);
        // For the ZIP case this also shows that the unpacked module is stored, not the archive.
        EXPECT_EQ(test::read_file(folder() / (c.code + ".SQLite3")), module_bytes);
    }
}

TEST_F(ModuleInstallTest, ExistingModuleNeedsOverwrite) {
    UploadedModule upload{module_bytes, "KJV.SQLite3"};
    ASSERT_EQ(outcome(upload), "installed KJV King James");
    // The refusal carries the code as its payload, and the count stays at 1.
    EXPECT_EQ(outcome(upload), refused(Kind::ModuleExists, "KJV"));
    EXPECT_EQ(revision->count, 1u);
    upload.overwrite = true;
    EXPECT_EQ(outcome(upload), "installed KJV King James");
    EXPECT_EQ(revision->count, 2u);
}

TEST_F(ModuleInstallTest, DownloadsAreReadAsArchivesAndReplace) {
    auto code = std::get<domain::ModuleCode>(domain::ModuleCode::stem("KJV"));
    // Raw SQLite bytes are accepted as an upload but not as a download, which has to be a ZIP
    // archive.
    auto plain = service->install_downloaded(code, module_bytes);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), (ScriptureError{Kind::InvalidArchive, "Could not find ZIP End of Central Directory"}));
    auto zip = test::ZipBuilder().add("KJV.SQLite3", module_bytes).build();
    ASSERT_TRUE(service->install_downloaded(code, zip));
    // The second install of the same code succeeds without any overwrite flag, and each success
    // bumps the revision.
    ASSERT_TRUE(service->install_downloaded(code, zip));
    EXPECT_EQ(revision->count, 2u);
}

TEST_F(ModuleInstallTest, RemovalByCode) {
    ASSERT_EQ(outcome({module_bytes, "KJV.SQLite3"}), "installed KJV King James");
    // "../x" is refused as a code, which is a different answer from "NONE", a valid code with no
    // module behind it. Neither bumps the revision.
    auto bad = service->remove_module("../x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Kind::InvalidModuleCode);
    EXPECT_EQ(service->remove_module("NONE").error(), (ScriptureError{Kind::ModuleNotFound, "NONE"}));
    EXPECT_EQ(revision->count, 1u);
    // The trailing dot is dropped before the lookup, and the result names the code actually
    // removed, "KJV".
    auto removed = service->remove_module("KJV.");
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, "KJV");
    EXPECT_EQ(revision->count, 2u);
    EXPECT_EQ(service->remove_module("KJV").error(), (ScriptureError{Kind::ModuleNotFound, "KJV"}));
    EXPECT_EQ(test::entries(folder()), (std::set<std::string>{}));
}

}  // namespace
}  // namespace orvane::infra::scripture
