/*
 * Tests the storage object against the real files it keeps in a data directory: settings, devices,
 * live state, recordings and track overrides. Many tests plant a file's text directly, call a load
 * or save, and then look at the text, the permissions or the folder listing. Two habits recur:
 * text that does not fit reads as a default or as absent, and a later save copies that text to a
 * .bad file before replacing it. The concurrent tests count entries at the end, because an update
 * that overlapped another would drop some.
 */
#include <gtest/gtest.h>

#include <thread>

#include "infrastructure/storage/storage.hpp"
#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::storage {
namespace {

using domain::host::ServerConfig;
using nlohmann::json;
using nlohmann::ordered_json;
using test::entries;
using test::read_file;
using test::TempDir;
using test::write_file;

// Opens a storage over an empty folder for each test. The folder is declared before the storage,
// so on teardown this reference to the storage is released before the folder is removed.
class StorageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Storage::open(dir.path());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use storage
        // without a null check.
        ASSERT_TRUE(opened) << opened.error().message;
        storage = *opened;
    }
    std::filesystem::path file(const char* name) const { return dir.path() / name; }

    TempDir dir;
    std::shared_ptr<Storage> storage;
};

TEST_F(StorageFiles, ConfigIsWrittenWithAllKeysInOrder) {
    ServerConfig config;
    config.audio_directory = "/srv/audio";
    config.require_approval = true;
    ASSERT_TRUE(storage->save_config(config));
    // The exact text pins the key order and shows that fields left at their defaults are written
    // too, empty strings included.
    EXPECT_EQ(read_file(file(kSettingsFile)),
              "{\n"
              "  \"audioDirectory\": \"/srv/audio\",\n"
              "  \"recordingsDirectory\": \"\",\n"
              "  \"defaultTheme\": \"dark\",\n"
              "  \"outputResolution\": \"1920x1080\",\n"
              "  \"bibleRegistryUrl\": \"\",\n"
              "  \"songLinesMode\": \"two-lines\",\n"
              "  \"requireApproval\": true\n"
              "}");
    EXPECT_EQ(storage->load_config(), config);
}

TEST_F(StorageFiles, ConfigReadingIsTolerantOfMissingKeysOnly) {
    ServerConfig themed;
    themed.default_theme = "light";
    struct Case {
        std::string text;
        std::optional<ServerConfig> expected;
    };
    // Missing and unknown keys are tolerated, but a known key with the wrong type, a null or a
    // repeated key voids the whole configuration. Keys are case-sensitive: DefaultTheme with the
    // value 5 is just an unknown key, so the result is the plain defaults and not a type error.
    const std::vector<Case> cases = {
        {R"({"defaultTheme": "light"})", themed},
        {R"({"defaultTheme": "light", "extra": [1]})", themed},
        {R"({"requireApproval": "yes"})", std::nullopt},
        {R"({"audioDirectory": null})", std::nullopt},
        {R"({"defaultTheme": "a", "defaultTheme": "b"})", std::nullopt},
        {R"({"DefaultTheme": 5})", ServerConfig{}},
        {"[]", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) {
        write_file(file(kSettingsFile), c.text);
        EXPECT_EQ(storage->load_config(), c.expected) << c.text;
    }
    std::filesystem::remove(file(kSettingsFile));
    // A missing file gives no value, which a caller can tell apart from a file that holds only
    // defaults, such as the DefaultTheme case.
    EXPECT_EQ(storage->load_config(), std::nullopt);
}

TEST_F(StorageFiles, UnreadableConfigIsKeptAsBadBeforeTheNextSave) {
    // Valid JSON, but not a configuration: replacing it would lose the operator's values.
    write_file(file(kSettingsFile), R"({"audioDirectory": "/music", "requireApproval": "yes"})");
    ASSERT_TRUE(storage->save_config(ServerConfig{}));
    EXPECT_EQ(read_file(file("settings.json.bad")), R"({"audioDirectory": "/music", "requireApproval": "yes"})");
    EXPECT_EQ(storage->load_config(), ServerConfig{});
}

TEST_F(StorageFiles, SavingRecreatesARemovedDataDirectory) {
    // This removes the folder under an open storage, so the save has to create it again by itself.
    std::filesystem::remove_all(dir.path());
    ASSERT_TRUE(storage->save_config(ServerConfig{}));
    EXPECT_TRUE(storage->load_config());
}

TEST_F(StorageFiles, DevicesDefaultToTwoEmptyMaps) {
    // Objects of this ordered type compare in key order as well, so sessions has to come before
    // monitors in the loaded value.
    const ordered_json empty = {{"sessions", ordered_json::object()}, {"monitors", ordered_json::object()}};
    EXPECT_EQ(storage->load_devices(), empty);
    // One bad part is enough to lose the rest: a sessions value that is an array, or a repeated
    // sessions key, gives both maps empty.
    for (std::string text : {"{ broken", R"({"sessions": []})", R"({"sessions": {}, "sessions": {}})", "[]"}) {
        write_file(file(kDevicesFile), text);
        EXPECT_EQ(storage->load_devices(), empty) << text;
    }
}

TEST_F(StorageFiles, UpdateDevicesReplacesOneMapAndKeepsTheOther) {
    // The file starts without sessions and with a key the store does not know. After the update
    // monitors is intact, sessions is written ahead of it, and other is gone.
    write_file(file(kDevicesFile), R"({"monitors": {"dev-1": {"name": "Stage"}}, "other": 1})");
    ASSERT_TRUE(storage->update_devices([](ordered_json& store) {
        store["sessions"] = {{"tok", {{"role", "admin"}, {"deviceId", "d"}, {"deviceName", "n"}}}};
    }));
    auto store = storage->load_devices();
    EXPECT_EQ(store["sessions"]["tok"]["role"], "admin");
    EXPECT_EQ(store["monitors"]["dev-1"]["name"], "Stage");
    auto text = read_file(file(kDevicesFile));
    EXPECT_LT(text.find("\"sessions\""), text.find("\"monitors\""));
    EXPECT_EQ(text.find("other"), std::string::npos);
}

TEST_F(StorageFiles, DamagedDevicesFileIsKeptAndReplacedByTheCallersMap) {
    write_file(file(kDevicesFile), "{ broken");
    // The callback receives the two default maps, as the broken text yields nothing to start from;
    // the result is therefore its own sessions plus an empty monitors.
    ASSERT_TRUE(storage->update_devices([](ordered_json& store) { store["sessions"] = {{"t", 1}}; }));
    EXPECT_EQ(read_file(file("devices.json.bad")), "{ broken");
    EXPECT_EQ(storage->load_devices(), (ordered_json{{"sessions", {{"t", 1}}}, {"monitors", ordered_json::object()}}));
}

TEST_F(StorageFiles, DevicesFileIsReadableByTheOwnerOnly) {
    write_file(file(kDevicesFile), "{}");
    // Widening the mode first proves that a save sets 0600 itself and does not inherit the mode of
    // the file it replaces.
    std::filesystem::permissions(file(kDevicesFile), std::filesystem::perms(0644));
    ASSERT_TRUE(storage->save_devices(storage->load_devices()));
    EXPECT_EQ(test::permission_bits(file(kDevicesFile)), 0600u);
    // An update that changes nothing must end with the owner-only mode as well.
    ASSERT_TRUE(storage->update_devices([](ordered_json&) {}));
    EXPECT_EQ(test::permission_bits(file(kDevicesFile)), 0600u);
}

TEST_F(StorageFiles, ConcurrentDeviceUpdatesLoseNothing) {
    constexpr int kThreads = 8, kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                storage->update_devices([&](ordered_json& store) {
                    // The thread and loop numbers make each key unique, for example tok-3-7, so
                    // the 8 * 10 = 80 updates must leave 80 entries. If two updates read the same
                    // old file, the later write would erase the other's key and the count would
                    // fall short.
                    store["sessions"]["tok-" + std::to_string(t) + "-" + std::to_string(i)] = t;
                });
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(storage->load_devices()["sessions"].size(), std::size_t(kThreads * kEach));
}

TEST_F(StorageFiles, TrackOverridesAreStoredRemovedAndReplacedWhole) {
    TrackOverride full{"Title", "Artist", "Hymns", 12.5, "song-1"};
    ASSERT_TRUE(storage->set_track_override("a.mp3", full));
    // A duration of 0.0 is a value and is written; the fields left unset do not appear in the file
    // at all.
    ASSERT_TRUE(storage->set_track_override("b.mp3", TrackOverride{.duration = 0.0}));
    EXPECT_EQ(read_file(file(kTracksFile)),
              "{\n"
              "  \"a.mp3\": {\n"
              "    \"title\": \"Title\",\n"
              "    \"artist\": \"Artist\",\n"
              "    \"category\": \"Hymns\",\n"
              "    \"duration\": 12.5,\n"
              "    \"linkedSongId\": \"song-1\"\n"
              "  },\n"
              "  \"b.mp3\": {\n"
              "    \"duration\": 0.0\n"
              "  }\n"
              "}");

    // An override replaces the old entry and is not merged into it: artist, category, duration and
    // link vanish. The empty title is a set value, so the entry stays.
    ASSERT_TRUE(storage->set_track_override("a.mp3", TrackOverride{.title = ""}));
    EXPECT_EQ(storage->load_track_overrides()["a.mp3"], TrackOverride{.title = ""});
    // An override with no field set removes the entry, and removing a name that was never stored
    // still succeeds. Of a.mp3 and b.mp3 only the first is left.
    ASSERT_TRUE(storage->set_track_override("b.mp3", TrackOverride{}));
    ASSERT_TRUE(storage->set_track_override("missing.mp3", std::nullopt));
    EXPECT_EQ(storage->load_track_overrides().size(), 1u);
}

TEST_F(StorageFiles, NonFiniteDurationIsWrittenAsNullAndReadAsAbsent) {
    // Dividing by zero gives infinity, which JSON cannot express. The library writes null for it,
    // and a null field reads as unset, so only the title survives.
    ASSERT_TRUE(storage->set_track_override("a.mp3", TrackOverride{.title = "t", .duration = 1.0 / 0.0}));
    EXPECT_NE(read_file(file(kTracksFile)).find("\"duration\": null"), std::string::npos);
    EXPECT_EQ(storage->load_track_overrides()["a.mp3"], TrackOverride{.title = "t"});
}

TEST_F(StorageFiles, TrackOverrideReading) {
    struct Case {
        std::string text;
        std::size_t entries;
    };
    // Inside an entry, unknown fields and null fields are accepted, so the first text gives 2
    // entries. A repeated key at either level, a wrong type or a null entry voids the whole map,
    // giving 0.
    const std::vector<Case> cases = {
        {R"({"a": {"title": "x", "bpm": 120}, "b": {"artist": null}})", 2},
        {R"({"a": {"title": "x"}, "a": {"title": "y"}})", 0},
        {R"({"a": {"title": "x", "title": "y"}})", 0},
        {R"({"a": {"duration": "long"}})", 0},
        {R"({"a": null})", 0},
        {"[]", 0},
    };
    for (const auto& c : cases) {
        write_file(file(kTracksFile), c.text);
        EXPECT_EQ(storage->load_track_overrides().size(), c.entries) << c.text;
    }
}

TEST_F(StorageFiles, CorruptTracksFileIsKeptThenReplacedByTheNewEntry) {
    // Valid JSON whose duration has the wrong type: it counts as damaged, so the text is kept and
    // its entry a does not carry over into the new map.
    write_file(file(kTracksFile), R"({"a": {"duration": "long"}})");
    ASSERT_TRUE(storage->set_track_override("b.mp3", TrackOverride{.artist = "x"}));
    EXPECT_EQ(read_file(file("tracks.json.bad")), R"({"a": {"duration": "long"}})");
    auto map = storage->load_track_overrides();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.contains("b.mp3"));
}

TEST_F(StorageFiles, ConcurrentTrackOverridesLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                storage->set_track_override(std::to_string(t) + "-" + std::to_string(i), TrackOverride{.title = "x"});
        });
    for (auto& th : threads) th.join();
    // Six threads with five distinct names each: fewer than 30 means that one update overwrote
    // another.
    EXPECT_EQ(storage->load_track_overrides().size(), 30u);
}

TEST_F(StorageFiles, LiveStateAndRecordingsKeepSortedKeys) {
    ASSERT_TRUE(storage->save_live_state(json{{"mode", "live"}, {"current", nullptr}}));
    EXPECT_EQ(read_file(file(kLiveStateFile)), "{\n  \"current\": null,\n  \"mode\": \"live\"\n}");
    ASSERT_TRUE(storage->save_recordings({}));
    // An empty list is still written as an array, not as null or an object.
    EXPECT_EQ(read_file(file(kRecordingsFile)), "[]");
    ASSERT_TRUE(storage->save_recordings({json{{"z", 1}, {"a", 2}}}));
    EXPECT_EQ(read_json(file(kRecordingsFile)), json::array({json{{"a", 2}, {"z", 1}}}));
}

TEST_F(StorageFiles, LiveStateThatIsNotJsonIsKept) {
    write_file(file(kLiveStateFile), "{\"mode\": ");
    ASSERT_TRUE(storage->save_live_state(json{{"mode", "clear"}}));
    EXPECT_EQ(read_file(file("live_state.json.bad")), "{\"mode\": ");
    EXPECT_EQ(read_json(file(kLiveStateFile)), (json{{"mode", "clear"}}));
}

TEST_F(StorageFiles, WipeRemovesTheFilesAndNothingElse) {
    ASSERT_TRUE(storage->save_config(ServerConfig{}));
    ASSERT_TRUE(storage->save_devices(storage->load_devices()));
    ASSERT_TRUE(storage->save_live_state(json::object()));
    ASSERT_TRUE(storage->save_recordings({}));
    ASSERT_TRUE(storage->set_track_override("a", TrackOverride{.title = "t"}));
    // Neither of these two is one of the five data files, so the wipe has to leave both in place.
    write_file(file("settings.json.tmp"), "leftover");
    write_file(file("settings.json.bad"), "kept");

    storage->wipe();
    EXPECT_EQ(storage->load_config(), std::nullopt);
    EXPECT_EQ(storage->load_devices()["sessions"], ordered_json::object());
    // Listed after the two loads, so it also shows that loading does not bring the wiped files
    // back.
    auto left = entries(dir.path());
    for (const char* gone : {kSettingsFile, kDevicesFile, kLiveStateFile, kRecordingsFile, kTracksFile})
        EXPECT_FALSE(left.contains(gone)) << gone;
    EXPECT_TRUE(left.contains("settings.json.tmp"));
    EXPECT_TRUE(left.contains("settings.json.bad"));
    EXPECT_TRUE(left.contains(kDatabaseFile));
}

TEST(StorageOpen, RemovesTheFilesTemporariesLeftUnderRandomNamesOnly) {
    TempDir dir;
    // These match a name of the storage's own files, with or without .bad, then eight lower-case
    // hexadecimal digits and .tmp.
    const std::vector<std::string> stale = {"settings.json.c78c646a.tmp", "devices.json.0badf00d.tmp",
                                            "live_state.json.12345678.tmp", "tracks.json.bad.abcdef01.tmp"};
    // Each of these misses the pattern in one respect: no random part, a foreign file name,
    // upper-case digits, seven digits instead of eight, and text after .tmp.
    const std::vector<std::string> kept = {"settings.json.tmp", "notes.json.c78c646a.tmp",
                                           "settings.json.C78C646A.tmp", "settings.json.c78c646.tmp",
                                           "devices.json.0badf00d.tmp.keep"};
    for (const auto& name : stale) write_file(dir / name, "{}");
    for (const auto& name : kept) write_file(dir / name, "{}");
    ASSERT_TRUE(Storage::open(dir.path()));
    auto left = entries(dir.path());
    for (const auto& name : stale) EXPECT_FALSE(left.contains(name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(left.contains(name)) << name;
}

}  // namespace
}  // namespace orvane::infra::storage
