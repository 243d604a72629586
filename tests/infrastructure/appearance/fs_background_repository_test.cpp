/*
 * Checks a background store against a real temporary folder: which index texts it reads, the exact
 * bytes it writes, and what it does with names or folders it cannot use. Each test builds a fresh
 * fixture whose store keeps its files in "backgrounds" under the temporary folder. The tests
 * prepare state directly on disk, call the store, then inspect its result and the disk again. A
 * loaded list holds eight built-in entries followed by those from the index, so positions from 8
 * on belong to the index.
 */
#include "infrastructure/appearance/fs_background_repository.hpp"

#include <gtest/gtest.h>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::appearance {
namespace {

using domain::appearance::Background;
using domain::appearance::BackgroundKind;

class FsBackgroundRepositoryTest : public ::testing::Test {
protected:
    test::TempDir data;
    // Built from data.path(), so data has to stay declared above it; members are initialised in
    // declaration order.
    FsBackgroundRepository repo{data.path()};
    std::filesystem::path folder() const { return data.path() / "backgrounds"; }
    std::filesystem::path index() const { return folder() / "custom_backgrounds.json"; }
    // Makes the folder itself, because the store does not create one when it only reads.
    void write_index(const std::string& text) {
        std::filesystem::create_directories(folder());
        test::write_file(index(), text);
    }
    // Returns the ids after the eight built-ins. A list of exactly eight gives an empty result,
    // which is how a rejected index shows up.
    std::vector<std::string> loaded_ids() {
        std::vector<std::string> out;
        auto list = repo.load();
        for (std::size_t i = 8; i < list.size(); ++i) out.push_back(list[i].id);
        return out;
    }
};

const std::string kUpload = R"({"id":"bg-1","name":"Up","type":"image","value":"/api/v1/assets/backgrounds/file/f.jpg"})";

TEST_F(FsBackgroundRepositoryTest, HandWrittenIndexesLoadAfterTheBuiltins) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> ids;
    };
    // The second row has three entries but yields one id, since skipping an entry keeps the rest.
    // A structural fault is different: bg-4 has no "value", and the sound bg-1 before it is lost
    // too.
    const Case cases[] = {
        {"one upload", "[" + kUpload + "]", {"bg-1"}},
        {"a built-in id and a repeated id are skipped",
         R"([{"id":"Stars","name":"S","type":"image","value":"/x"},)" + kUpload + "," + kUpload + "]", {"bg-1"}},
        {"a value without the prefix is listed", R"([{"id":"bg-2","name":"N","type":"gif","value":"/x.gif"}])", {"bg-2"}},
        {"other keys are ignored, space after the array allowed",
         R"([{"id":"bg-3","name":"N","type":"VIDEO","value":"v","extra":1}]  )" "\n", {"bg-3"}},
        {"one malformed entry drops them all", "[" + kUpload + R"(,{"id":"bg-4","name":"N","type":"image"}])", {}},
        {"a number where text belongs", R"([{"id":5,"name":"N","type":"image","value":"v"}])", {}},
        {"a key twice", R"([{"id":"a","id":"b","name":"N","type":"image","value":"v"}])", {}},
        {"text after the array", "[" + kUpload + "] x", {}},
        {"not an array", kUpload, {}},
        {"empty file", "", {}},
    };
    // One store serves every row, so load has to read the file anew each time; a remembered list
    // would fail the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_index(c.text);
        EXPECT_EQ(loaded_ids(), c.ids);
        EXPECT_EQ(test::read_file(index()), c.text);  // reading never touches the file
    }
    // The type word is matched without regard to case, and "gif" loads as an image kind. The two
    // entries land at positions 8 and 9 in file order.
    write_index(R"([{"id":"bg-3","name":"N","type":"VIDEO","value":"v"},{"id":"bg-2","name":"N","type":"gif","value":"v"}])");
    auto list = repo.load();
    EXPECT_EQ(list[8].kind, BackgroundKind::Video);
    EXPECT_EQ(list[9].kind, BackgroundKind::Image);
    EXPECT_EQ(std::vector<Background>(list.begin(), list.begin() + 8), repo.defaults());
}

TEST_F(FsBackgroundRepositoryTest, NoIndexOrNoFolderGivesTheBuiltinsAndCreatesNothing) {
    EXPECT_EQ(repo.load(), domain::appearance::builtin_backgrounds());
    // Checked after load, so a folder made as a side effect of reading would be noticed.
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(FsBackgroundRepositoryTest, TheIndexIsWrittenWholeInDeclaredKeyOrder) {
    // The folder does not exist yet, so this save must create it. An empty list is written as two
    // characters with no line break.
    repo.save_custom({});
    EXPECT_EQ(test::read_file(index()), "[]");
    // The Cyrillic name must appear as plain UTF-8, not as escapes, and the text ends at the
    // bracket without a newline.
    repo.save_custom({{"bg-1", "Закат", BackgroundKind::Video, "/api/v1/assets/backgrounds/file/a.webm"}});
    EXPECT_EQ(test::read_file(index()),
              "[\n"
              "  {\n"
              "    \"id\": \"bg-1\",\n"
              "    \"name\": \"Закат\",\n"
              "    \"type\": \"video\",\n"
              "    \"value\": \"/api/v1/assets/backgrounds/file/a.webm\"\n"
              "  }\n"
              "]");
    // A leftover temporary file would show here, and so would a ".bad" copy, which the readable
    // "[]" from the first save must not cause.
    EXPECT_EQ(test::entries(folder()), (std::set<std::string>{"custom_backgrounds.json"}));
}

TEST_F(FsBackgroundRepositoryTest, AnIndexThatDoesNotReadIsKeptBesideBeforeTheFirstWrite) {
    // The first entry is complete but the second is cut off, so the text as a whole does not
    // parse.
    const std::string damaged = "[" + kUpload + ", {\"id\": \"bg-9\"";
    write_index(damaged);
    repo.save_custom({});
    EXPECT_EQ(test::read_file(index()), "[]");
    EXPECT_EQ(test::read_file(folder() / "custom_backgrounds.json.bad"), damaged);
    // A readable index is simply replaced.
    repo.save_custom({});
    // By now the index is "[]". Had the second save set it aside again, the copy would hold "[]"
    // and the damaged text would be lost.
    EXPECT_EQ(test::read_file(folder() / "custom_backgrounds.json.bad"), damaged);
}

TEST_F(FsBackgroundRepositoryTest, StoredFilesArePutInPlaceWholeAndOnlyByPlainNames) {
    ASSERT_TRUE(repo.store_file("bg-1_a.jpg", "jpeg bytes"));
    // Storing a file makes the folder when needed but writes no index and leaves no temporary
    // file.
    EXPECT_EQ(test::entries(folder()), (std::set<std::string>{"bg-1_a.jpg"}));
    auto opened = repo.open_file("bg-1_a.jpg");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), 10u);

    // This file really exists one level above the folder, so refusing "../secret.txt" below must
    // come from the name and not from a failed lookup.
    test::write_file(data.path() / "secret.txt", "outside");
    // The name with a leading space must not be trimmed into the stored file's name. Each name
    // also goes to remove_file, whose effect is checked afterwards through secret.txt.
    for (const char* name : {"../secret.txt", "..", ".", "", " bg-1_a.jpg", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(repo.open_file(name));
        repo.remove_file(name);
    }
    EXPECT_FALSE(repo.store_file("../escape.jpg", "x"));
    EXPECT_TRUE(std::filesystem::exists(data.path() / "secret.txt"));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "escape.jpg"));

    // "sub" is a plain name that exists, but a directory is not a file to open, so it answers like
    // a missing one.
    std::filesystem::create_directory(folder() / "sub");
    EXPECT_FALSE(repo.open_file("sub"));
    EXPECT_FALSE(repo.open_file("missing.jpg"));
    repo.remove_file("bg-1_a.jpg");
    EXPECT_FALSE(repo.open_file("bg-1_a.jpg"));
}

TEST_F(FsBackgroundRepositoryTest, StorageFailuresSayWhatFailed) {
    // A regular file occupies the folder's path, so creating the folder fails and the first of the
    // two messages is expected.
    test::write_file(data.path() / "backgrounds", "a file where the folder belongs");
    auto no_folder = repo.store_file("bg-1_a.jpg", "x");
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().kind, domain::appearance::AppearanceError::Kind::Storage);
    EXPECT_TRUE(no_folder.error().message.starts_with("Не удалось создать папку для фонов: ")) << no_folder.error().message;
    repo.save_custom({});  // silent

    // Now the folder can be made, but a directory already holds the target name. The failure
    // therefore comes at the later step, with the second message.
    std::filesystem::remove(data.path() / "backgrounds");
    std::filesystem::create_directories(folder() / "taken.jpg");
    auto taken = repo.store_file("taken.jpg", "x");
    ASSERT_FALSE(taken);
    EXPECT_TRUE(taken.error().message.starts_with("Не удалось сохранить файл фона: ")) << taken.error().message;
    EXPECT_EQ(test::entries(folder()), (std::set<std::string>{"taken.jpg"}));  // no temporary left
}

}  // namespace
}  // namespace orvane::infra::appearance
