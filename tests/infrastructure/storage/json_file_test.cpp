/*
 * Exercises the JSON file layer: formatting a value, writing it over a target by way of a
 * temporary, and reading it back strictly. The write tests get a fresh folder and often compare
 * its whole listing as well as the text, so a stray temporary or an unexpected kept copy fails
 * them. Some write several times in a row, because what a write does depends on the file it finds
 * at the target: a damaged one is copied aside first, a readable one is simply replaced.
 */
#include "infrastructure/storage/json_file.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::storage {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(FormatJson, PrettyPrintedWithoutTrailingLineBreak) {
    struct Case {
        json value;
        std::string text;
    };
    // The third case is built with b before a and expects a first, since this json type sorts its
    // keys. Empty containers stay on one line; filled ones put each element on its own line, two
    // spaces deeper per level.
    const std::vector<Case> cases = {
        {json::object(), "{}"},
        {json::array(), "[]"},
        {json{{"b", json::array()}, {"a", json::object()}}, "{\n  \"a\": {},\n  \"b\": []\n}"},
        {json::array({1, json{{"k", "v"}}}), "[\n  1,\n  {\n    \"k\": \"v\"\n  }\n]"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_json(c.value), c.text);
}

class WriteJson : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in declaration
    // order.
    std::filesystem::path target = dir / "settings.json";
};

TEST_F(WriteJson, WritesTheFileAndNothingElse) {
    ASSERT_TRUE(write_json(target, json{{"a", 1}}));
    EXPECT_EQ(read_file(target), "{\n  \"a\": 1\n}");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"settings.json"});
}

TEST_F(WriteJson, RecreatesAMissingFolder) {
    auto nested = dir / "gone/settings.json";
    ASSERT_TRUE(write_json(nested, json::object()));
    EXPECT_EQ(read_file(nested), "{}");
}

TEST_F(WriteJson, FailuresKeepTheOldFileAndLeaveNoTemporary) {
    write_file(target, R"({"old": true})");
    // A value with text that is not UTF-8 cannot be serialised: nothing is touched.
    auto unserialisable = write_json(target, json{{"k", "\xFF"}});
    ASSERT_FALSE(unserialisable);
    EXPECT_NE(unserialisable.error().message.find("serialise"), std::string::npos);
    EXPECT_EQ(read_file(target), R"({"old": true})");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"settings.json"});
}

TEST_F(WriteJson, TargetThatIsAFolderIsNotReplaced) {
    // The child makes the folder non-empty, so a rename cannot put a file in its place. The
    // listing below also shows that the failed write left no temporary beside it.
    std::filesystem::create_directories(target / "child");
    auto result = write_json(target, json::object());
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::filesystem::is_directory(target / "child"));
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"settings.json"});
}

TEST_F(WriteJson, ParentThatIsAFileFails) {
    write_file(dir / "file", "x");
    // A regular file stands where a parent folder is needed, so that folder can be neither used
    // nor created.
    EXPECT_FALSE(write_json(dir / "file/settings.json", json::object()));
}

TEST_F(WriteJson, DamagedFileIsKeptBeforeItIsFirstReplaced) {
    write_file(target, "{ not json");
    ASSERT_TRUE(write_json(target, json{{"v", 1}}));
    EXPECT_EQ(read_file(damaged_copy_path(target)), "{ not json");
    EXPECT_EQ(read_file(target), "{\n  \"v\": 1\n}");

    // The next write replaces a readable file: the kept copy stays as it was.
    ASSERT_TRUE(write_json(target, json{{"v", 2}}));
    EXPECT_EQ(read_file(damaged_copy_path(target)), "{ not json");
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"settings.json", "settings.json.bad"}));
}

TEST_F(WriteJson, ReadableFileIsNotKept) {
    write_file(target, "[]");
    ASSERT_TRUE(write_json(target, json::object()));
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"settings.json"});
}

TEST_F(WriteJson, CallerDecidesWhatCountsAsReadable) {
    write_file(target, R"({"requireApproval": "yes"})");
    JsonWriteOptions options;
    // The text is valid JSON, so the kept copy is due to this predicate alone: it returns false
    // once it finds the quoted yes.
    options.readable = [](std::string_view text) { return text.find("\"yes\"") == std::string_view::npos; };
    ASSERT_TRUE(write_json(target, json::object(), options));
    EXPECT_EQ(read_file(damaged_copy_path(target)), R"({"requireApproval": "yes"})");
}

TEST_F(WriteJson, AFileAsThisWriterLeftItIsNotReadBackButOneChangedSinceIs) {
    int checks = 0;
    // Shared by the three writes through options: after a write it holds the stamp of the file
    // just produced, which lets the next write recognise that file.
    std::optional<FileStamp> written;
    JsonWriteOptions options;
    options.readable = [&](std::string_view text) {
        ++checks;
        return text.find("damaged") == std::string_view::npos;
    };
    options.written = &written;
    ASSERT_TRUE(write_json(target, json{{"v", 1}}, options));
    ASSERT_TRUE(write_json(target, json{{"v", 2}}, options));
    // The first write found no file and the second found the one matching the recorded stamp, so
    // neither had to call the predicate.
    EXPECT_EQ(checks, 0) << "the file this writer left is known readable";
    EXPECT_EQ(written, stamp_of(target));

    // This changes the file without updating written, so the stamp no longer matches: the
    // predicate runs once, rejects the text for the word damaged, and the text is kept before v =
    // 3 replaces it.
    write_file(target, R"({"damaged": "by another program"})");
    ASSERT_TRUE(write_json(target, json{{"v", 3}}, options));
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(read_file(damaged_copy_path(target)), R"({"damaged": "by another program"})");
    EXPECT_EQ(read_file(target), "{\n  \"v\": 3\n}");
}

TEST_F(WriteJson, PrivateModeAppliesToTheFileAndItsKeptCopy) {
    // Starting from text that does not parse makes one write produce both files, so both modes can
    // be checked.
    write_file(target, "garbage");
    ASSERT_TRUE(write_json(target, json::object(), {fs::kPrivateFileMode, {}}));
    EXPECT_EQ(test::permission_bits(target), 0600u);
    EXPECT_EQ(test::permission_bits(damaged_copy_path(target)), 0600u);
}

TEST_F(WriteJson, ALeftoverTemporaryIsReplacedWithThisWritesMode) {
    // What a writer killed between writing and renaming leaves behind.
    auto temp = fs::fixed_temp_path(target);
    // The leftover gets wider permissions than the write asks for. Had it merely been reopened and
    // filled, the target would end up with 0644 instead of 0600.
    write_file(temp, "half a file");
    ::chmod(temp.c_str(), 0644);
    ASSERT_TRUE(write_json(target, json{{"token", "secret"}}, {fs::kPrivateFileMode, {}}));
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{target.filename().string()});
    EXPECT_EQ(test::permission_bits(target), 0600u);
    EXPECT_EQ(read_json(target), (json{{"token", "secret"}}));
}

TEST_F(WriteJson, ConcurrentWritersOfDifferentFilesDoNotDisturbEachOther) {
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i)
        writers.emplace_back([&, i] {
            // Each thread has its own file name and writes it twenty times, so the last value is n
            // = 19. A failed assertion returns from this lambda only, ending that thread's loop
            // and not the test.
            for (int n = 0; n < 20; ++n) ASSERT_TRUE(write_json(dir / ("f" + std::to_string(i)), json{{"n", n}}));
        });
    for (auto& t : writers) t.join();
    // Eight entries means one file per writer and no temporary left among them.
    EXPECT_EQ(entries(dir.path()).size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read_json(dir / ("f" + std::to_string(i))), (json{{"n", 19}}));
}

TEST(ReadJson, AnythingButOneCleanValueReadsAsAbsent) {
    TempDir dir;
    // The server's own files get room for the levels they wrap around accepted input.
    constexpr std::size_t json_text_depth = infra::json::kMaxStoredJsonDepth;
    struct Case {
        std::string text;
        bool readable;
    };
    // Whitespace around the value is accepted; a second value, a byte order mark, a repeated key,
    // invalid UTF-8 and an empty file are not. Nesting is tried on both sides of the limit:
    // json_text_depth brackets are read, one more is refused.
    const std::vector<Case> cases = {
        {"{\"a\": 1}\n\n", true},
        {"  [1, 2]", true},
        {"{\"a\": 1} {}", false},
        {"\xEF\xBB\xBF{}", false},
        {"{\"a\": 1, \"a\": 2}", false},
        {"{\"s\": \"\xFF\"}", false},
        {std::string(json_text_depth, '[') + std::string(json_text_depth, ']'), true},
        {std::string(json_text_depth + 1, '[') + std::string(json_text_depth + 1, ']'), false},
        {std::string(100'000, '[') + std::string(100'000, ']'), false},
        {"", false},
    };
    auto path = dir / "f.json";
    for (const auto& c : cases) {
        write_file(path, c.text);
        EXPECT_EQ(read_json(path).has_value(), c.readable) << c.text;
        EXPECT_EQ(read_json_ordered(path).has_value(), c.readable) << c.text;
    }
    EXPECT_FALSE(read_json(dir / "missing.json"));
    EXPECT_FALSE(read_json(dir.path()));
    write_file(path, "{\"a\": 1, \"a\": 2}");
    // The same text was refused in the table; with this argument the later a wins and gives 2.
    EXPECT_EQ(read_json(path, infra::json::DuplicateKeys::LastWins), (json{{"a", 2}}));
}

}  // namespace
}  // namespace orvane::infra::storage
