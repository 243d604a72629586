/*
 * Checks that the recordings list survives a round trip through its JSON file and that damaged
 * content costs only the entries it touches. It also covers the two path helpers that choose a
 * free file name and the output folder. Tests write the JSON by hand or through the store, then
 * load it and compare whole tracks.
 */
#include "infrastructure/recording/recording_store.hpp"

#include <gtest/gtest.h>

#include "domain/recording/recording_track.hpp"
#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::recording {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

class RecordingStoreTest : public ::testing::Test {
protected:
    void SetUp() override { storage = storage::Storage::open(dir.path()).value(); }
    // Writes the text straight to the store's file, so load() can be given content that save()
    // would not produce.
    std::vector<RecordingTrack> load_text(const std::string& text) {
        write_file(dir / storage::kRecordingsFile, text);
        return StorageRecordingStore(storage).load();
    }
    // Declared before `storage`, so the folder is removed only after the fixture has let go of the
    // storage.
    TempDir dir;
    std::shared_ptr<storage::Storage> storage;
};

// Has an unknown key, no "audioUrl" and a whole number for the duration; none of these may cost
// the entry.
constexpr const char* kGood =
    R"({"id":"rec-1","serviceDate":"2025-02-26","name":"a","fullName":"a.wav","duration":2,"inPoint":0,)"
    R"("outPoint":2.5,"isTrimmed":false,"peaks":[0.5,0.25],"extra":1})";

// In the first row "rec-2" lacks its peaks and 7 is no entry at all, so one of three remains. An
// array entry needs ten values, so nine are refused. A file that is no JSON list gives an empty
// list, not a failure.
TEST_F(RecordingStoreTest, LoadSkipsWhatCannotBeRead) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t expected;
    } cases[] = {
        {"one good entry among damaged ones",
         std::string("[") + kGood +
             R"(,{"id":"rec-2","serviceDate":"d","name":"b","fullName":"b","duration":1,"inPoint":0,"outPoint":1,"isTrimmed":false},7])",
         1},
        {"a wrong type", R"([{"id":3,"serviceDate":"d","name":"b","fullName":"b","duration":1,"inPoint":0,"outPoint":1,"isTrimmed":false,"peaks":[]}])", 0},
        {"an array of nine", R"([["rec-3","d","n","f",1,0,1,false,null]])", 0},
        {"not an array", "{}", 0},
        {"not JSON", "[{", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(load_text(c.text).size(), c.expected) << c.what;
    EXPECT_TRUE(StorageRecordingStore(nullptr).load().empty());
}

TEST_F(RecordingStoreTest, BothEntryFormsReadAlike) {
    auto list = load_text(
        std::string("[") + kGood +
        R"(,["rec-1","2025-02-26","a","a.wav",2,0,2.5,false,null,[0.5,0.25]],)"
        R"({"id":"rec-2","serviceDate":"d","name":"b","fullName":"b","duration":1,"inPoint":0,"outPoint":1,"isTrimmed":true,"audioUrl":null,"peaks":[]}])");
    ASSERT_EQ(list.size(), 3u);
    // An absent "audioUrl" and a null one must both load as no value, or the two forms would
    // differ.
    EXPECT_EQ(list[0], list[1]);
    EXPECT_EQ(list[0].peaks, (std::vector<double>{0.5, 0.25}));
    EXPECT_FALSE(list[2].audio_url);
    EXPECT_TRUE(list[2].is_trimmed);
}

TEST_F(RecordingStoreTest, SavedListsComeBackWhole) {
    auto tracks = domain::recording::initial_recording_tracks();
    RecordingTrack plain{"rec-2", "2025-03-01", "Вечер", "2025-03-01-Вечер.wav", 120.0, 0.0, 120.0, false,
                         std::nullopt, {0.9, 0.1, 0.5}};
    tracks.push_back(plain);
    StorageRecordingStore store(storage);
    ASSERT_TRUE(store.save(tracks));
    EXPECT_EQ(store.load(), tracks);
    auto text = read_file(dir / storage::kRecordingsFile);
    // A whole number keeps its ".0" in the file.
    EXPECT_NE(text.find("\"duration\": 120.0"), std::string::npos) << text;
    // Keys in alphabetical order; "audioUrl" only where there is one.
    auto first = text.find("\"audioUrl\"");
    EXPECT_LT(first, text.find("\"duration\""));
    // Just one of the saved tracks has an audio URL. If none had, `first` would be npos, the
    // largest value, and the order check above would fail.
    EXPECT_EQ(text.find("\"audioUrl\"", first + 1), std::string::npos);
    EXPECT_LT(text.find("\"peaks\""), text.find("\"serviceDate\""));
}

TEST(UniqueRecordingPath, NumbersTakenNames) {
    TempDir dir;
    EXPECT_EQ(unique_recording_path(dir.path(), "a.wav"), dir / "a.wav");
    write_file(dir / "a.wav", "");
    EXPECT_EQ(unique_recording_path(dir.path(), "a.wav"), dir / "a-2.wav");
    write_file(dir / "a-2.wav", "");
    EXPECT_EQ(unique_recording_path(dir.path(), "a.wav"), dir / "a-3.wav");
    // Without an extension the number goes at the very end.
    write_file(dir / "plain", "");
    EXPECT_EQ(unique_recording_path(dir.path(), "plain"), dir / "plain-2.wav");
    // A link to nowhere still takes the name, although a check that follows links would call it
    // free.
    std::filesystem::create_symlink(dir / "nowhere", dir / "link.wav");
    EXPECT_EQ(unique_recording_path(dir.path(), "link.wav"), dir / "link-2.wav");
}

TEST(RecordingOutputDir, IsTheFolderTheRoutesRead) {
    TempDir dir;
    // An empty setting means "recordings" under the base folder; otherwise the setting is trimmed
    // and its folder created.
    EXPECT_EQ(recording_output_dir(dir.path(), ""), dir / "recordings");
    EXPECT_EQ(recording_output_dir(dir.path(), "  " + (dir / "x").string() + " "), dir / "x");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x"));
    write_file(dir / "file", "");
    // "file" is no folder, so "sub" cannot be created and the default is used instead.
    EXPECT_EQ(recording_output_dir(dir.path(), (dir / "file" / "sub").string()), dir / "recordings");
}

}  // namespace
}  // namespace orvane::infra::recording
