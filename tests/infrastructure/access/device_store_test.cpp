/*
 * Checks how paired sessions and monitor assignments are turned into JSON and back, and how the
 * repository loads and saves them through a file store held in memory. Reading is all or nothing:
 * one record that does not fit makes the conversion return nullopt, which the repository treats as
 * an empty store. A save reads the current content, replaces one of the two maps and writes both
 * back. The last tests cover the fixture sessions of test mode and the token set that hides them
 * from a load when that mode is off.
 */
#include "infrastructure/access/device_store.hpp"

#include <gtest/gtest.h>

#include "infrastructure/access/fake_device_file_store.hpp"
#include "infrastructure/access/fixture_sessions.hpp"

namespace orvane::infra::access {
namespace {

using domain::access::MonitorAssignment;
using domain::access::MonitorType;
using domain::access::Session;
using domain::access::UserRole;
using Json = nlohmann::ordered_json;
using testing::MemoryDeviceFileStore;

// Parses into ordered JSON, so keys keep the order of the text and later dumps can be compared as
// strings. Malformed text throws and fails the test.
std::shared_ptr<MemoryDeviceFileStore> store_of(const char* text) {
    return std::make_shared<MemoryDeviceFileStore>(Json::parse(text));
}

// The session struct is filled as id, name, role, but the file has the role first, so the expected
// text pins an order that the struct does not show.
TEST(DeviceStore, WritesTheDeclaredKeyOrderAndOnlyPresentMonitorKeys) {
    DeviceStore store;
    store.sessions["tok"] = Session{"dev-1", "Tablet", UserRole::Display};
    store.monitors["dev-1"] = MonitorAssignment{"Stage", MonitorType::Stage};
    // An assignment with nothing set is still written, as an empty object. Dropping it would lose
    // the entry for dev-2 in the round trip below.
    store.monitors["dev-2"] = MonitorAssignment{};
    store.monitors["dev-3"] = MonitorAssignment{std::nullopt, MonitorType::General};
    EXPECT_EQ(device_store_to_json(store).dump(),
              R"({"sessions":{"tok":{"role":"display","deviceId":"dev-1","deviceName":"Tablet"}},)"
              R"("monitors":{"dev-1":{"name":"Stage","monitorType":"stage"},"dev-2":{},)"
              R"("dev-3":{"monitorType":"general"}}})");
    auto back = device_store_from_json(device_store_to_json(store));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sessions, store.sessions);
    EXPECT_EQ(back->monitors, store.monitors);
}

// An absent map is fine, and so is null for either optional monitor key: both read as not set. The
// order of keys in a record plays no part.
TEST(DeviceStore, ReadsMissingMapsAsEmptyAndIgnoresUnknownKeys) {
    auto read = device_store_from_json(Json::parse(
        R"({"extra":1,"monitors":{"d":{"name":null,"monitorType":null,"x":true}},)"
        R"("sessions":{"t":{"deviceName":"N","deviceId":"D","role":"admin","lastSeen":5}}})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sessions.at("t"), (Session{"D", "N", UserRole::Admin}));
    EXPECT_EQ(read->monitors.at("d"), MonitorAssignment{});
    auto bare = device_store_from_json(Json::object());
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->sessions.empty() && bare->monitors.empty());
}

// Marks the limits of that tolerance. All three session keys must be present as strings, role and
// monitor type are matched with case, and a map given as null is refused although leaving it out
// is allowed.
TEST(DeviceStore, AnyRecordThatDoesNotFitMakesTheWholeFileUnreadable) {
    const char* cases[] = {
        R"({"sessions":{"t":{"role":"operator","deviceId":"d"}}})",
        R"({"sessions":{"t":{"role":"Operator","deviceId":"d","deviceName":"n"}}})",
        R"({"sessions":{"t":{"role":"operator","deviceId":"d","deviceName":null}}})",
        R"({"sessions":{"t":{"role":"operator","deviceId":7,"deviceName":"n"}}})",
        R"({"sessions":{"t":"operator"}})",
        R"({"sessions":null})",
        R"({"sessions":[]})",
        R"({"monitors":{"d":{"monitorType":"Stage"}}})",
        R"({"monitors":{"d":{"name":3}}})",
        R"({"monitors":{"d":null}})",
        R"([])",
        R"("text")",
    };
    for (const char* text : cases) {
        EXPECT_EQ(device_store_from_json(Json::parse(text)), std::nullopt) << text;
        // The repository then sees nothing at all, the good records included.
        auto repo = StorageDeviceRepository(std::make_shared<MemoryDeviceFileStore>(Json::parse(text)));
        EXPECT_TRUE(repo.load_sessions().empty()) << text;
        EXPECT_TRUE(repo.load_monitors().empty()) << text;
    }
}

// The file starts without a sessions key. The first save adds it ahead of monitors, as the
// declared order wants, and leaves the hall entry alone.
TEST(StorageDeviceRepository, EachSaveReplacesOneMapAndKeepsTheOther) {
    auto file = store_of(R"({"monitors":{"d":{"name":"Hall"}}})");
    StorageDeviceRepository repo(file);
    EXPECT_TRUE(repo.load_sessions().empty());
    EXPECT_EQ(repo.load_monitors().at("d").name, "Hall");

    repo.save_sessions({{"t1", Session{"d1", "One", UserRole::Operator}}});
    EXPECT_EQ(file->load_devices().dump(),
              R"({"sessions":{"t1":{"role":"operator","deviceId":"d1","deviceName":"One"}},)"
              R"("monitors":{"d":{"name":"Hall"}}})");

    // The map is replaced, not merged: "d" is gone afterwards because the saved map holds only
    // "d2".
    repo.save_monitors({{"d2", MonitorAssignment{std::nullopt, MonitorType::Stage}}});
    EXPECT_EQ(file->load_devices().dump(),
              R"({"sessions":{"t1":{"role":"operator","deviceId":"d1","deviceName":"One"}},)"
              R"("monitors":{"d2":{"monitorType":"stage"}}})");
}

// The role "root" is unknown, so the file reads as empty. Saving monitors then writes an empty
// sessions map, and the old session and the valid monitor "d" are both lost.
TEST(StorageDeviceRepository, SavingOverAnUnreadableFileKeepsOnlyTheSavedMap) {
    auto file = store_of(R"({"sessions":{"t":{"role":"root","deviceId":"d","deviceName":"n"}},"monitors":{"d":{}}})");
    StorageDeviceRepository(file).save_monitors({{"m", MonitorAssignment{"Hall", std::nullopt}}});
    EXPECT_EQ(file->load_devices().dump(), R"({"sessions":{},"monitors":{"m":{"name":"Hall"}}})");
}

// A null store is an accepted state: saves are dropped and loads give empty maps, with no throw.
TEST(StorageDeviceRepository, WithoutAStoreLoadsNothingAndSavesNothing) {
    StorageDeviceRepository repo(nullptr);
    repo.save_sessions({{"t", Session{"d", "n", UserRole::Operator}}});
    EXPECT_TRUE(repo.load_sessions().empty());
    EXPECT_TRUE(repo.load_monitors().empty());
}

// Follows the fixtures from their creation in test mode, through a saved file, to a later load
// with the mode off.
TEST(FixtureSessions, ExistOnlyInTestModeAndAreWithheldOtherwise) {
    FixtureTokens tokens;
    EXPECT_TRUE(initial_sessions(false, tokens).empty());
    auto fixtures = initial_sessions(true, tokens);
    EXPECT_EQ(fixtures, (app::access::SessionMap{
                            {"chief-pass-badge", Session{"dev-admin", "Host Admin", UserRole::Admin}},
                            {"headdesk-pass-badge", Session{"dev-op", "Operator Tablet", UserRole::Operator}},
                            {"screens-pass-badge", Session{"dev-disp", "Projector Hall", UserRole::Display}},
                        }));

    // A devices.json written in test mode, read with the switch off: the fixtures are dropped,
    // paired devices stay.
    DeviceStore left;
    left.sessions = fixtures;
    left.sessions["token-paired"] = Session{"tab", "Tablet", UserRole::Operator};
    auto file = std::make_shared<MemoryDeviceFileStore>(device_store_to_json(left));
    // In test mode no token is withheld, so the three fixtures and the paired device make 4. With
    // the mode off, the same file gives 1.
    EXPECT_EQ(StorageDeviceRepository(file, withheld_fixture_tokens(true, tokens)).load_sessions().size(), 4u);
    auto off = StorageDeviceRepository(file, withheld_fixture_tokens(false, tokens)).load_sessions();
    EXPECT_EQ(off, (app::access::SessionMap{{"token-paired", Session{"tab", "Tablet", UserRole::Operator}}}));

    // Configured tokens are withheld too, and the defaults with them.
    FixtureTokens custom{"a-b-c", "d-e-f", "g-h-i"};
    // Withholding both sets means that a file written with the default tokens is still filtered
    // after other tokens have been configured.
    auto withheld = withheld_fixture_tokens(false, custom);
    for (const char* t : {"a-b-c", "d-e-f", "g-h-i", "chief-pass-badge", "headdesk-pass-badge", "screens-pass-badge"})
        EXPECT_TRUE(withheld.contains(t)) << t;
}

// An empty variable counts as unset and gives the default. The display variable is cleared first,
// so a value in the surrounding environment cannot change the result.
TEST(FixtureSessions, TokensComeFromTheEnvironmentWithDefaults) {
    ::setenv("ORVANE_TEST_ADMIN_TOKEN", "boss-key-card", 1);
    ::setenv("ORVANE_TEST_OPERATOR_TOKEN", "", 1);
    ::unsetenv("ORVANE_TEST_DISPLAY_TOKEN");
    // The values are copied out here, so the variables can be removed before the checks and do not
    // reach later tests in this process.
    auto tokens = fixture_tokens_from_env();
    ::unsetenv("ORVANE_TEST_ADMIN_TOKEN");
    ::unsetenv("ORVANE_TEST_OPERATOR_TOKEN");
    EXPECT_EQ(tokens.admin, "boss-key-card");
    EXPECT_EQ(tokens.operator_token, "headdesk-pass-badge");
    EXPECT_EQ(tokens.display, "screens-pass-badge");
}

}  // namespace
}  // namespace orvane::infra::access
