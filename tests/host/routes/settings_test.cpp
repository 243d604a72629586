/*
 * Drives the settings routes in process: the fixture tests hand a request straight to the router
 * and compare the reply with the places a change must reach, which are the HostService,
 * settings.json in a scratch directory and a rescan counter. The router's save step shares the
 * fixture's storage, access and host services, so a test can look behind the reply at the same
 * objects. The file combines host settings with the approval rule, which is owned by the access
 * service and not by the request body. No settings.json exists until a PUT writes one, so its
 * absence proves that a refusal saved nothing.
 */
#include "host/routes/settings.hpp"

#include <gtest/gtest.h>

#include "application/access/fake_access_ports.hpp"
#include "host/auth/auth.hpp"
#include "host/http/json_body.hpp"
#include "infrastructure/storage/json_file.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::host::routes {
namespace {

namespace fs = std::filesystem;
using domain::access::UserRole;
using domain::host::HostSettings;

class SettingsRoutesTest : public ::testing::Test {
protected:
    // Passing std::nullopt as the role leaves the caller unset, which is how a request without any
    // role is tested. No middleware runs here, so the role has to be put on the request by hand.
    http::HttpResponse put(std::string body, std::optional<UserRole> role = UserRole::Admin) {
        http::HttpRequest r;
        r.method = "PUT";
        r.path = r.target = "/api/v1/settings";
        r.headers.add("Content-Type", "application/json");
        r.body = std::move(body);
        if (role) r.caller = auth::AuthRole{*role};  // as the middleware leaves it
        return router.handle(r);
    }

    // Reads as Display, so each use also shows that reading the settings takes no admin or
    // operator role.
    http::HttpResponse get() {
        http::HttpRequest r;
        r.method = "GET";
        r.path = r.target = "/api/v1/settings";
        r.caller = auth::AuthRole{UserRole::Display};
        return router.handle(r);
    }

    // The tests take an empty optional as the sign that nothing was saved.
    std::optional<std::string> file() const { return infra::storage::read_text_file(dir.path() / "settings.json"); }

    const HostSettings stored{"/srv/audio", "/srv/takes", "dark", "1920x1080", "", "two-lines"};
    // Members are built in order of declaration: the directory must exist before storage opens it,
    // and the router comes last because it takes host, storage, access and the counter.
    orvane::testing::ScratchDir dir;
    std::shared_ptr<infra::storage::Storage> storage = infra::storage::Storage::open(dir.path()).value();
    // The trailing true switches the approval rule on, so a saved false could not have come from
    // here.
    std::shared_ptr<app::access::AccessService> access = std::make_shared<app::access::AccessService>(
        std::make_shared<app::access::testing::FakeClock>(), std::make_shared<app::access::testing::CountingSecrets>(),
        std::make_shared<app::access::testing::MemoryDeviceRepository>(),
        std::make_shared<app::access::testing::RecordingPublisher>(), app::access::SessionMap{}, true);
    std::shared_ptr<app::host::HostService> host = std::make_shared<app::host::HostService>(nullptr, stored);
    int rescans = 0;
    http::Router router = settings_routes({host, persist_config(storage, access, host), [this] { ++rescans; }});
};

TEST_F(SettingsRoutesTest, GetReportsTheSettingsAsTheyTakeEffect) {
    // Two fields take effect in another form than stored: the mode is trimmed and lower-cased, and
    // the empty registry URL is reported as the built-in one.
    HostSettings odd = stored;
    odd.song_lines_mode = " Full ";  // a file may hold a text that was never normalised
    host->reset(odd);
    auto res = get();
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(res.body, std::string(R"({"audioDirectory":"/srv/audio","recordingsDirectory":"/srv/takes",)") +
                            R"("defaultTheme":"dark","outputResolution":"1920x1080","bibleRegistryUrl":")" +
                            std::string(domain::host::kBuiltInRegistryUrl) + R"(","songLinesMode":"full"})");
    // Reading normalises only the reply; the stored text must stay as it was.
    EXPECT_EQ(host->settings().song_lines_mode, " Full ");
}

TEST_F(SettingsRoutesTest, AnAdminChangeIsSavedWithTheApprovalRuleOfAccessAndRescansThePlayer) {
    auto res = put(R"({"audioDirectory":"/mnt/usb","recordingsDirectory":"/mnt/takes","defaultTheme":"light",)"
                   R"("outputResolution":"1280x720","bibleRegistryUrl":" https://mirror.example/r.json ",)"
                   R"("songLinesMode":"FULL","requireApproval":false})");
    ASSERT_EQ(res.status, 200u) << res.body;
    const char* reply = R"({"audioDirectory":"/mnt/usb","recordingsDirectory":"/mnt/takes","defaultTheme":"light",)"
                        R"("outputResolution":"1280x720","bibleRegistryUrl":"https://mirror.example/r.json",)"
                        R"("songLinesMode":"full"})";
    // The two normalised fields differ in where it happens. "FULL" becomes "full" before it is
    // stored, while the URL keeps its blanks in memory and in the file and is trimmed only in the
    // reply.
    EXPECT_EQ(res.body, reply);
    EXPECT_EQ(get().body, reply);
    EXPECT_EQ(rescans, 1);
    EXPECT_TRUE(access->require_approval());  // the body's key is not a setting

    EXPECT_EQ(file(), "{\n"
                      "  \"audioDirectory\": \"/mnt/usb\",\n"
                      "  \"recordingsDirectory\": \"/mnt/takes\",\n"
                      "  \"defaultTheme\": \"light\",\n"
                      "  \"outputResolution\": \"1280x720\",\n"
                      "  \"bibleRegistryUrl\": \" https://mirror.example/r.json \",\n"
                      "  \"songLinesMode\": \"full\",\n"
                      "  \"requireApproval\": true\n"
                      "}");
    // Reading the file back must give the settings in memory, or a restart would bring up
    // something else.
    auto loaded = storage->load_config();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(domain::host::settings_from_config(*loaded), host->settings());
}

TEST_F(SettingsRoutesTest, BodyKeysAndTheirSnakeCaseAliases) {
    struct Case {
        const char* body;
        HostSettings want;
    };
    // Copies the stored settings and applies one change, so a row names only what its body should
    // alter.
    auto with = [&](auto change) {
        HostSettings s = stored;
        change(s);
        return s;
    };
    // The camelCase key wins by being present, not by being usable: with defaultTheme 5 and
    // default_theme "b" the theme stays "dark". A value of the wrong type is skipped without
    // refusing the rest, and a body that is valid JSON but no object counts as no change.
    const std::vector<Case> cases = {
        {R"({"default_theme":"light"})", with([](HostSettings& s) { s.default_theme = "light"; })},
        {R"({"defaultTheme":"a","default_theme":"b"})", with([](HostSettings& s) { s.default_theme = "a"; })},
        {R"({"defaultTheme":5,"default_theme":"b"})", stored},  // the camelCase key hides its alias
        {R"({"audioDirectory":null,"audio_directory":"/mnt/x"})", stored},
        {R"({"recordings_directory":"/mnt/r","output_resolution":"800x600"})", with([](HostSettings& s) {
             s.recordings_directory = "/mnt/r";
             s.output_resolution = "800x600";
         })},
        {R"({"bible_registry_url":" https://m/ ","song_lines_mode":"full"})", with([](HostSettings& s) {
             s.bible_registry_url = " https://m/ ";
             s.song_lines_mode = "full";
         })},
        {R"({"songLinesMode":"full","song_lines_mode":"two-lines"})", with([](HostSettings& s) { s.song_lines_mode = "full"; })},
        {R"({"outputResolution":720,"defaultTheme":true,"audioDirectory":["/x"]})", stored},
        {R"({})", stored},
        {R"([])", stored},
        {R"("light")", stored},
    };
    for (const auto& c : cases) {
        // Resetting the host and removing the file keeps a row from passing on what the row before
        // it left behind.
        host->reset(stored);
        fs::remove(dir.path() / "settings.json");
        // The counter runs on through the whole table, so only the difference is compared.
        int rescans_before = rescans;
        auto res = put(c.body);
        EXPECT_EQ(res.status, 200u) << c.body;
        EXPECT_EQ(host->settings(), c.want) << c.body;
        // Every accepted PUT writes the file and rescans, whether it changed anything or not.
        auto loaded = storage->load_config();
        ASSERT_TRUE(loaded) << c.body;
        EXPECT_EQ(domain::host::settings_from_config(*loaded), c.want) << c.body;
        EXPECT_EQ(rescans, rescans_before + 1) << c.body;
    }
}

TEST_F(SettingsRoutesTest, OnlyAnAdminChangesADirectory) {
    const char* refusal = R"({"error":"forbidden","reason":"admin_required"})";
    // The body also holds a theme, which an operator may change, yet the refusal drops it too: a
    // request is applied whole or not at all.
    for (auto role : {std::optional(UserRole::Operator), std::optional(UserRole::Display), std::optional<UserRole>()}) {
        auto res = put(R"({"defaultTheme":"light","audioDirectory":"/mnt/usb"})", role);
        EXPECT_EQ(res.status, 403u);
        EXPECT_EQ(res.body, refusal);
    }
    // The snake_case alias must meet the same check, or it would be a way around the camelCase
    // one.
    EXPECT_EQ(put(R"({"recordings_directory":"/mnt/takes"})", UserRole::Operator).body, refusal);
    EXPECT_EQ(host->settings(), stored);
    EXPECT_FALSE(file());
    EXPECT_EQ(rescans, 0);

    // Sending back the directories it read lets an operator change the rest.
    auto res = put(R"({"defaultTheme":"light","audioDirectory":"/srv/audio","recordingsDirectory":"/srv/takes"})",
                   UserRole::Operator);
    // The check compares values and not keys: "/srv/audio" and "/srv/takes" equal what is stored,
    // so no directory changes.
    EXPECT_EQ(res.status, 200u);
    EXPECT_EQ(host->settings().default_theme, "light");
    EXPECT_EQ(rescans, 1);
}

TEST_F(SettingsRoutesTest, AChangeThatCannotBeSavedIsNotReportedAsSaved) {
    fs::create_directory(dir.path() / "settings.json");  // nothing can be renamed over it
    auto res = put(R"({"defaultTheme":"light"})");
    EXPECT_EQ(res.status, 500u);
    auto body = http::Json::parse(res.body);
    EXPECT_EQ(body["error"], "internal_error");
    // Only the prefix is compared, as the cause of the failure follows it.
    EXPECT_TRUE(body["message"].get<std::string>().starts_with("settings changed but not saved: ")) << res.body;
    // The change is in force until the process ends, and the player follows it.
    EXPECT_EQ(http::Json::parse(get().body)["defaultTheme"], "light");
    EXPECT_EQ(rescans, 1);
}

TEST_F(SettingsRoutesTest, ABodyThatIsNotJsonIsRefusedBeforeAnythingChanges) {
    // Built by hand because put() would add the Content-Type, and the first request has to go
    // without it.
    http::HttpRequest r;
    r.method = "PUT";
    r.path = r.target = "/api/v1/settings";
    r.body = R"({"defaultTheme":"light"})";
    r.caller = auth::AuthRole{UserRole::Admin};
    // The missing header is refused although the body itself is valid JSON; with the header in
    // place, the broken body gives 400 instead.
    EXPECT_EQ(router.handle(r).status, 415u);
    r.headers.add("Content-Type", "application/json");
    r.body = "{";
    EXPECT_EQ(router.handle(r).status, 400u);
    EXPECT_EQ(host->settings(), stored);
    EXPECT_FALSE(file());
    EXPECT_EQ(rescans, 0);
}

TEST(PersistConfig, WithoutAStorageNothingIsWritten) {
    auto host = std::make_shared<app::host::HostService>(nullptr);
    // A null storage turns the save step into a success that does nothing, and the null access
    // service must not get in the way.
    EXPECT_TRUE(persist_config(nullptr, nullptr, host)());
}

}  // namespace
}  // namespace orvane::host::routes
