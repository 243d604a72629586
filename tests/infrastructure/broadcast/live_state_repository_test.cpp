/*
 * Checks how the live session and the slide history are written to storage and read back, with an
 * in-memory storage in place of files. Session tests either save a session and inspect the text,
 * or plant a text and load it, so writing and reading are also checked apart. History tests push
 * rows and read them back. Both repositories are also run without a storage.
 */
#include <gtest/gtest.h>

#include "infrastructure/broadcast/memory_broadcast_storage.hpp"
#include "infrastructure/broadcast/storage_history_repository.hpp"
#include "infrastructure/broadcast/storage_live_state_repository.hpp"

namespace orvane::infra::broadcast {
namespace {

using domain::broadcast::DisplayMode;
using domain::broadcast::LiveSession;
using domain::broadcast::Slide;

class LiveStateFileTest : public ::testing::Test {
protected:
    // Must stay declared before the repository: members are initialised in this order, and `repo`
    // is built from `storage`.
    std::shared_ptr<test::MemoryBroadcastStorage> storage = std::make_shared<test::MemoryBroadcastStorage>();
    StorageLiveStateRepository repo{storage};

    // Replaces the stored text and loads it, bypassing save, so a test can present content that
    // save would not write.
    std::optional<LiveSession> load_text(const std::string& text) {
        storage->write_live_state(text);
        return repo.load();
    }
};

TEST_F(LiveStateFileTest, TheInitialSessionIsSavedWithItsFiveKeys) {
    // An unset slide is written as null, while the other unset fields are left out altogether.
    repo.save(LiveSession{});
    EXPECT_EQ(storage->live_state_text(),
              "{\n  \"isBlackout\": false,\n  \"isClearText\": true,\n  \"isLive\": false,\n  \"mode\": \"clear\",\n"
              "  \"slide\": null\n}");
}

TEST_F(LiveStateFileTest, AFullSessionComesBackAsItWas) {
    LiveSession s;
    // The keys are out of order on purpose, nested ones included, to show the sorting on the way
    // back.
    s.show(Slide{"a", R"({"title":"T","id":"a","background":{"value":"#fff","type":"color"}})"});
    s.preview(Slide{"p", R"({"id":"p"})"});
    s.is_default_theme = true;
    s.dual_translation = false;
    s.primary_translation = "RST+";
    s.secondary_translation = "";
    s.show_song_end_marker = true;
    s.show_empty_slide = false;
    s.show_reference_badge = true;
    s.song_lines_mode = "two-lines";
    s.bible_min_font_percent = 100.0;
    s.bible_calibration = domain::broadcast::BibleCalibration{true, 55.5};
    s.reference_screen = domain::broadcast::ReferenceScreen{7680, 4320};
    s.selected_background = R"({"b":1,"a":[true]})";
    s.slide_text_color = "#ffffff";
    // The largest value 32 unsigned bits can hold; it must not turn negative or be cut on the way
    // through.
    s.background_dim = 4294967295u;
    s.appearance_config = R"({"mode":"global"})";
    repo.save(s);

    const auto text = storage->live_state_text();
    // The number keeps its ".0", so it stays a floating-point value in the file.
    EXPECT_NE(text.find("\"bibleMinFontPercent\": 100.0"), std::string::npos);
    // Keys are sorted inside nested objects too, although width was given first.
    EXPECT_LT(text.find("\"height\""), text.find("\"width\""));

    auto loaded = repo.load();
    ASSERT_TRUE(loaded);
    LiveSession expected = s;
    // Stored slides and JSON texts come back as compact text with their keys in ascending order.
    expected.slide = Slide{"a", R"({"background":{"type":"color","value":"#fff"},"id":"a","title":"T"})"};
    // The slide on show comes back in both fields, so both need the sorted text. The preview has a
    // single key and needs no change.
    expected.current_slide = expected.slide;
    expected.selected_background = R"({"a":[true],"b":1})";
    EXPECT_EQ(*loaded, expected);

    // Saving what was loaded must give the same bytes, so repeated restarts do not keep changing
    // the file.
    repo.save(*loaded);
    EXPECT_EQ(storage->live_state_text(), text);
}

TEST_F(LiveStateFileTest, ReadingRulesOfTheFile) {
    // The mode is the only key needed. The flags are not derived from it: "live" alone does not
    // set is_live.
    auto only_mode = load_text(R"({"mode": "live"})");
    ASSERT_TRUE(only_mode);
    EXPECT_EQ(only_mode->mode, DisplayMode::Live);
    EXPECT_FALSE(only_mode->is_live || only_mode->is_blackout || only_mode->is_clear_text);
    EXPECT_FALSE(only_mode->slide);

    // A missing id and an id that is a number both read as an empty id; neither makes the file
    // unreadable.
    auto odd_ids = load_text(R"({"mode":"clear","slide":{"title":"x"},"currentSlide":{"id":5},"previewSlide":{"id":"in"}})");
    ASSERT_TRUE(odd_ids);
    EXPECT_EQ(odd_ids->slide->id, "");
    EXPECT_EQ(odd_ids->current_slide->id, "");
    EXPECT_EQ(odd_ids->preview_slide->id, "in");

    // Percentages are pulled into 30 to 100 instead of being refused: 12 becomes 30, even with the
    // calibration inactive, and 250 becomes 100.
    auto bounds = load_text(R"({"mode":"clear","bibleCalibration":{"active":false,"percent":12}})");
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->bible_calibration->percent, 30.0);
    EXPECT_EQ(load_text(R"({"mode":"clear","bibleCalibration":{"active":true,"percent":250}})")->bible_calibration->percent,
              100.0);

    // Keys the reader does not know are skipped, whatever type they hold.
    auto extra = load_text(R"({"mode":"blackout","nextSlide":"whatever","unknown":[1]})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->mode, DisplayMode::Blackout);
    EXPECT_FALSE(extra->typography);
}

TEST_F(LiveStateFileTest, ADamagedFileFallsBackToNothing) {
    // One bad field rejects the whole session, not just that field. 4294967296 is 2^32, one more
    // than a 32-bit width can hold.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not JSON", "{\"mode\": \"live\""},
        {"empty file", ""},
        {"not an object", "\"live\""},
        {"no mode", R"({"isLive": true})"},
        {"mode in capitals", R"({"mode": "Live"})"},
        {"slide as text", R"({"mode": "live", "slide": "a"})"},
        {"flag as text", R"({"mode": "live", "isLive": "true"})"},
        {"translation as number", R"({"mode": "live", "primaryTranslation": 5})"},
        {"calibration without active", R"({"mode": "live", "bibleCalibration": {"percent": 50}})"},
        {"calibration without percent", R"({"mode": "live", "bibleCalibration": {"active": true}})"},
        {"negative width", R"({"mode": "live", "referenceScreen": {"width": -1, "height": 5}})"},
        {"width beyond 32 bits", R"({"mode": "live", "referenceScreen": {"width": 4294967296, "height": 5}})"},
        {"negative dim", R"({"mode": "live", "backgroundDim": -1})"},
        {"fractional dim", R"({"mode": "live", "backgroundDim": 1.5})"},
        {"short array", R"(["live"])"},
    };
    for (const auto& [name, text] : cases) EXPECT_FALSE(load_text(text)) << name;

    // With the files gone the storage has nothing to return, which is a different path from the
    // empty text above.
    storage->files.clear();
    EXPECT_FALSE(repo.load()) << "missing file";
}

TEST_F(LiveStateFileTest, TheArrayFormReadsByPosition) {
    nlohmann::json values = nlohmann::json::array();
    // All 22 positions are present, and null stands for an absent value; the one-element array in
    // the damaged cases is refused.
    for (int i = 0; i < 22; ++i) values.push_back(nullptr);
    // Position 0 is the mode, 1 the slide, 4 the live flag and 20 the background dim. Moving a
    // field would change the meaning of stored arrays.
    values[0] = "live";
    values[1] = {{"id", "a"}};
    values[4] = true;
    values[20] = 12;
    auto loaded = load_text(values.dump());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->mode, DisplayMode::Live);
    EXPECT_EQ(loaded->slide->id, "a");
    EXPECT_EQ(loaded->is_live, std::optional(true));
    EXPECT_EQ(loaded->background_dim, std::optional<std::uint32_t>(12));
}

TEST(LiveStoresWithoutStorage, DoNothing) {
    // A null storage is allowed: writes are dropped and reads come back empty.
    StorageLiveStateRepository live(nullptr);
    live.save(LiveSession{});
    EXPECT_FALSE(live.load());
    StorageHistoryRepository history(nullptr);
    history.push({"{}", 1});
    history.clear();
    EXPECT_TRUE(history.load(10).empty());
}

TEST(HistoryStore, RowsComeBackNewestInsertedFirstAsCompactText) {
    auto storage = std::make_shared<test::MemoryBroadcastStorage>();
    StorageHistoryRepository repo(storage);
    repo.push({R"({ "z": 1, "a": {"y": 2, "b": 3} })", 5});
    // Text that does not parse keeps its row and timestamp but reads back as null.
    repo.push({"not json", 9});
    repo.push({R"({"id":"old"})", 1});  // timestamps out of order: insertion order counts
    auto entries = repo.load(10);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (domain::broadcast::HistoryEntry{R"({"id":"old"})", 1}));
    EXPECT_EQ(entries[1], (domain::broadcast::HistoryEntry{"null", 9}));
    EXPECT_EQ(entries[2], (domain::broadcast::HistoryEntry{R"({"a":{"b":3,"y":2},"z":1})", 5}));
    EXPECT_TRUE(repo.load(0).empty());

    // With the three rows above this makes 353. Asking for 500 gives the newest 200, from 349 down
    // to 150.
    for (int i = 0; i < 350; ++i) repo.push({std::to_string(i), std::uint64_t(i)});
    auto capped = repo.load(500);
    ASSERT_EQ(capped.size(), 200u);
    EXPECT_EQ(capped.front().slide, "349");
    EXPECT_EQ(capped.back().slide, "150");

    repo.clear();
    EXPECT_TRUE(repo.load(10).empty());
}

}  // namespace
}  // namespace orvane::infra::broadcast
