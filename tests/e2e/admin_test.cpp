// Administration through the running server: the settings and their file, stopping and
// restarting the process, the autostart state read from systemctl, and the test reset.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// With no headers the request carries no bearer token, and the tests below expect such a caller to
// be allowed to change directories too.
Reply put_settings(const ServerProcess& server, const json& body, const Headers& headers = {}) {
    return send_json(server.port(), "PUT", "/api/v1/settings", body.dump(), headers);
}

// The initial values are those expected in a file whose settings were never changed. No test in
// this file sets registry, so the stored address is compared as empty even though GET answers a
// full https address.
struct StoredSettings {
    std::string audio, recordings, theme = "dark", resolution = "1920x1080", registry, lines = "two-lines";
    bool approval = false;
};

// "settings.json" as it must be on disk: seven keys in their order, two-space indentation.
std::string settings_file(const StoredSettings& s) {
    // Dumping through json adds the quotes and escapes quotes and backslashes, so a path with such
    // characters still compares equal.
    auto q = [](const std::string& v) { return json(v).dump(); };
    // The text is put together by hand because a json object sorts its keys: a dump would place
    // "bibleRegistryUrl" second instead of fifth. There is no newline after the closing brace, and
    // the tests compare byte for byte.
    return "{\n  \"audioDirectory\": " + q(s.audio) + ",\n  \"recordingsDirectory\": " + q(s.recordings) +
           ",\n  \"defaultTheme\": " + q(s.theme) + ",\n  \"outputResolution\": " + q(s.resolution) +
           ",\n  \"bibleRegistryUrl\": " + q(s.registry) + ",\n  \"songLinesMode\": " + q(s.lines) +
           ",\n  \"requireApproval\": " + (s.approval ? "true" : "false") + "\n}";
}

// Gives the expected file of an unchanged server. A test takes this copy and overwrites the fields
// it has changed through the routes.
StoredSettings defaults_in(const fs::path& data) {
    StoredSettings s;
    s.audio = (data / "audio").string();
    s.recordings = (data / "recordings").string();
    return s;
}

// Two servers run one after the other on the same data directory. The first reads an old file,
// takes changes and refuses others; the second must answer exactly as the first did at its end,
// which shows that the file alone carries the state.
TEST(AdminSettings, RoundTripThroughTheRoutesTheFileAndARestart) {
    TempDir dir;
    const auto data = dir.path() / "data";
    const auto file = data / "settings.json";
    const std::string tracks = (dir.path() / "tracks").string();
    // A file from before: a theme, the approval rule and a key this server does not know.
    const std::string before = R"({"defaultTheme": "blue", "requireApproval": true, "legacyKey": 1})";
    // The file has to be there before the start, since the test is about what start-up makes of
    // it.
    write_file(file, before);
    // This switch also brings the fixture tokens to life. Without it the operator calls below
    // would be refused as unknown, as the last test shows for kAdminToken.
    const Env env{{"ORVANE_TEST_ENDPOINTS", "1"}};
    std::string answered;
    {
        ServerProcess server(env, data);
        ASSERT_TRUE(server.start()) << server.output();
        auto got = get(server.port(), "/api/v1/settings");
        ASSERT_EQ(got.status, 200u);
        // The keys are taken from the raw text because parsing would sort them. "requireApproval"
        // is missing on purpose: it is stored in the file but not shown by this route.
        EXPECT_EQ(written_keys(got.body), (std::vector<std::string>{"audioDirectory", "recordingsDirectory", "defaultTheme",
                                                                    "outputResolution", "bibleRegistryUrl", "songLinesMode"}));
        auto j = json::parse(got.body);
        EXPECT_EQ(j["audioDirectory"], (data / "audio").string());
        EXPECT_EQ(j["recordingsDirectory"], (data / "recordings").string());
        EXPECT_EQ(j["defaultTheme"], "blue");
        EXPECT_EQ(j["outputResolution"], "1920x1080");
        EXPECT_EQ(j["songLinesMode"], "two-lines");
        // Kept to check after the PUT that a setting the body does not name stays as it was.
        std::string registry = j["bibleRegistryUrl"];
        EXPECT_TRUE(registry.starts_with("https://") && registry.ends_with("/extra.registry.json")) << registry;
        EXPECT_EQ(read_file(file), before) << "start-up does not write the file";

        // "requireApproval" in the body is ignored; the file keeps the rule access holds.
        auto put = put_settings(server, {{"defaultTheme", "light"},
                                         {"song_lines_mode", " FULL "},
                                         {"outputResolution", "1280x720"},
                                         {"audioDirectory", tracks},
                                         {"requireApproval", false}});
        ASSERT_EQ(put.status, 200u) << put.body;
        auto p = json::parse(put.body);
        EXPECT_EQ(p["audioDirectory"], tracks);
        // The body used the alias "song_lines_mode" with " FULL ", so the name was mapped, the
        // blanks trimmed and the letters lowered.
        EXPECT_EQ(p["songLinesMode"], "full");
        EXPECT_EQ(p["bibleRegistryUrl"], registry);
        StoredSettings want = defaults_in(data);
        want.audio = tracks;
        want.theme = "light";
        want.resolution = "1280x720";
        want.lines = "full";
        // The value comes from the old file, not from the false in the body. The whole-file
        // comparison also shows that "legacyKey" is gone after the first write.
        want.approval = true;
        EXPECT_EQ(read_file(file), settings_file(want));

        // An operator may change the display defaults but not a directory, not even by alias.
        const Headers op{kRemoteHost, {"Authorization", "Bearer " + kOperatorToken}};
        // The first body mixes a forbidden directory with a permitted theme: the refusal must
        // cover the whole body, so "sepia" may not slip through. The second names the directory by
        // its other spelling.
        for (const json& body : {json{{"audioDirectory", "/srv/elsewhere"}, {"defaultTheme", "sepia"}},
                                 json{{"recordings_directory", "/srv/elsewhere"}}}) {
            auto refused = put_settings(server, body, op);
            EXPECT_EQ(refused.status, 403u) << body;
            EXPECT_EQ(refused.body, R"({"error":"forbidden","reason":"admin_required"})");
        }
        // Both the file and the running server are checked, because a refused change could reach
        // one without the other.
        EXPECT_EQ(read_file(file), settings_file(want));
        EXPECT_EQ(json::parse(get(server.port(), "/api/v1/settings").body)["defaultTheme"], "light");
        // Naming a directory is no offence when the value is the one already in force. The audio
        // directory is still tracks, so only the theme changes and the operator gets 200.
        auto allowed = put_settings(server, {{"audioDirectory", tracks}, {"defaultTheme", "sepia"}}, op);
        EXPECT_EQ(allowed.status, 200u) << allowed.body;
        want.theme = "sepia";
        EXPECT_EQ(read_file(file), settings_file(want));
        // Taken after the last change, as raw text, so that the second server is held to the same
        // bytes.
        answered = get(server.port(), "/api/v1/settings").body;
        // The first process must be gone before the second one starts on the same directory.
        stop(server);
    }
    {
        ServerProcess server(env, data);
        ASSERT_TRUE(server.start()) << server.output();
        EXPECT_EQ(get(server.port(), "/api/v1/settings").body, answered);
        // The approval rule came back from the file as well: the PIN alone waits.
        auto pin = json::parse(get(server.port(), "/api/v1/pairing/session").body)["pinCode"];
        // A correct PIN gives 200 when approval is off and 202 when the device has to wait, so 202
        // proves that the rule was loaded.
        EXPECT_EQ(send_json(server.port(), "POST", "/api/v1/pairing/verify", json{{"pinCode", pin}}.dump()).status, 202u);
        stop(server);
    }
}

// Stop is accepted with or without supervision and exits with 0. Restart needs a supervisor to
// bring the process back: without one it is refused with 409, with one the process exits with 75,
// which differs from a plain stop.
TEST(AdminProcess, StopAndRestartEndTheProcessWithTheirStatus) {
    struct Case {
        const char* supervised;
        std::string action;
        unsigned status;
        std::string body;
        std::optional<int> exit_status;  // none: the server goes on
    };
    const std::vector<Case> cases = {
        {"0", "stop", 202, R"({"status":"stopping"})", 0},
        {"0", "restart", 409, R"({"error":"not_supervised"})", std::nullopt},
        {"1", "restart", 202, R"({"status":"restarting"})", 75},
        {"1", "stop", 202, R"({"status":"stopping"})", 0},
    };
    for (const auto& c : cases) {
        // One side is made a std::string so that the text is compared; two char pointers would
        // compare addresses.
        SCOPED_TRACE(c.action + (c.supervised == std::string("1") ? " supervised" : " unsupervised"));
        // A fresh server for each case, since an accepted action ends the process.
        ServerProcess server(Env{{"ORVANE_SUPERVISED", c.supervised}});
        ASSERT_TRUE(server.start()) << server.output();
        auto r = send_json(server.port(), "POST", "/api/v1/server/" + c.action, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        if (c.exit_status) {
            EXPECT_EQ(server.wait_exit(std::chrono::seconds(10)), *c.exit_status) << server.output();
            // The line is searched after the exit because the server reports the status on its way
            // out.
            EXPECT_NE(server.output().find("Orvane Server stopped cleanly (exit code " + std::to_string(*c.exit_status) + ")."),
                      std::string::npos)
                << server.output();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the delay of an accepted one
            // A server that had begun to stop in spite of its 409 would not answer here.
            EXPECT_EQ(get(server.port(), "/api/v1/info").status, 200u);
            stop(server);
        }
    }
}

// A stand-in for systemctl, first on the server's search path: it records its arguments and
// answers with the files "stdout", "stderr" and "status" beside it.
class FakeSystemctl {
public:
    // The script finds its directory from $0, so it works from whatever directory the server runs
    // it. Each call appends one line with its arguments to "calls", which keeps the order of
    // several calls.
    FakeSystemctl() {
        write_file(dir_.path() / "systemctl", "#!/bin/sh\nhere=$(dirname \"$0\")\necho \"$*\" >> \"$here/calls\"\n"
                                              "cat \"$here/stdout\"\ncat \"$here/stderr\" >&2\nexit $(cat \"$here/status\")\n");
        // Without the execute permission the search path would pass over this file and reach a
        // real systemctl.
        fs::permissions(dir_.path() / "systemctl", fs::perms::owner_all);
        // Gives the script its three files at once, so a call before the first case does not fail
        // on a missing one.
        answer("", "", 0);
    }
    // Sets the answer for the calls that follow and forgets the recorded ones. It has to run
    // before the request under test, or the record would still hold the previous case.
    void answer(const std::string& out, const std::string& err, int status) {
        write_file(dir_.path() / "stdout", out);
        write_file(dir_.path() / "stderr", err);
        write_file(dir_.path() / "status", std::to_string(status));
        fs::remove(dir_.path() / "calls");
    }
    // A missing file means that the script was not called since the last answer, and reads as an
    // empty record.
    std::string calls() const { return read_file(dir_.path() / "calls").value_or(""); }
    // The usual directories stay behind the fake one because the script itself needs dirname and
    // cat.
    std::string path_env() const { return dir_.path().string() + ":/usr/local/bin:/usr/bin:/bin"; }

private:
    TempDir dir_;
};

// One server goes through the whole table while the fake changes its answer, so a state remembered
// from an earlier request would fail the next case.
TEST(AdminRuntime, AutostartIsReadFromSystemctlOnTheSearchPath) {
    FakeSystemctl systemctl;
    ServerProcess server(Env{{"PATH", systemctl.path_env()}});
    ASSERT_TRUE(server.start()) << server.output();
    const std::string data = server.data_dir().string();
    // Builds the exact reply text. The keys are in alphabetical order, which puts "error" between
    // "dataDir" and "logFile", and it is left out altogether when there is no error.
    auto payload = [&](const std::string& autostart, const std::string& error = "") {
        return R"({"autostart":)" + autostart + R"(,"dataDir":")" + data + "\"" +
               (error.empty() ? "" : R"(,"error":)" + json(error).dump()) + R"(,"logFile":")" + data +
               R"(/logs/server.log","supervised":false})";
    };
    const std::string enabled = R"({"enabled":true,"mechanism":"systemd-user","supported":true})";
    const std::string disabled = R"({"enabled":false,"mechanism":"systemd-user","supported":true})";
    const std::string unsupported = R"({"enabled":false,"mechanism":null,"supported":false})";
    const std::string is_enabled = "--user is-enabled orvane.service\n";
    struct Case {
        const char* label;
        std::string out, err;
        int status;
        std::string method, body;
        std::string reply, calls;
    };
    // The printed word decides, not the exit status alone: "disabled" and the missing user manager
    // both exit with 1, but only the first prints a state and counts as supported. A PUT runs the
    // switch and then asks again, and the fake gives both calls the same answer. In the refused
    // case the trimmed error text is therefore joined by an unsupported state, still with status
    // 200.
    const std::vector<Case> cases = {
        {"enabled", "enabled\n", "", 0, "GET", "", payload(enabled), is_enabled},
        {"enabled at runtime", "  enabled-runtime \n", "", 0, "GET", "", payload(enabled), is_enabled},
        {"disabled", "disabled\n", "", 1, "GET", "", payload(disabled), is_enabled},
        {"no user manager", "", "Failed to connect to bus\n", 1, "GET", "", payload(unsupported), is_enabled},
        {"switched on", "enabled\n", "", 0, "PUT", R"({"enabled":true})", payload(enabled),
         "--user enable orvane.service\n" + is_enabled},
        {"switch refused", "", " Unit file orvane.service does not exist.\n", 1, "PUT", R"({"enabled":false})",
         payload(unsupported, "Unit file orvane.service does not exist."), "--user disable orvane.service\n" + is_enabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        systemctl.answer(c.out, c.err, c.status);
        auto r = c.method == "GET" ? get(server.port(), "/api/v1/server/runtime")
                                   : send_json(server.port(), "PUT", "/api/v1/server/autostart", c.body);
        EXPECT_EQ(r.status, 200u);
        EXPECT_EQ(r.body, c.reply);
        // The comparison covers number and order of the calls: a GET must ask once and change
        // nothing, a PUT must switch before it asks.
        EXPECT_EQ(systemctl.calls(), c.calls);
    }
    stop(server);
}

// First makes changes in sessions, settings and live state, then resets twice: once with a chosen
// PIN and approval on, once without a body. After each reset the routes and the files must agree.
TEST(AdminTestReset, RestoresFixtureSessionsTheChosenPinAndTheApprovalRule) {
    ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", "1"}});
    ASSERT_TRUE(server.start()) << server.output();
    const auto port = server.port();
    const Headers admin{{"Authorization", "Bearer " + kAdminToken}};
    // Asks the server anew at each use, because the PIN changes with the resets.
    auto pin_now = [&] { return json::parse(get(port, "/api/v1/pairing/session").body)["pinCode"].get<std::string>(); };
    auto pair_status = [&](const std::string& pin) {
        return send_json(port, "POST", "/api/v1/pairing/verify", json{{"pinCode", pin}}.dump()).status;
    };

    // State to be undone: a paired device, a changed setting, a slide on air.
    auto paired = send_json(port, "POST", "/api/v1/pairing/verify", json{{"pinCode", pin_now()}}.dump());
    ASSERT_EQ(paired.status, 200u);
    // Kept to show later that the reset ends a session which was valid before.
    const std::string token = json::parse(paired.body)["authToken"];
    ASSERT_EQ(put_settings(server, {{"defaultTheme", "light"}}).status, 200u);
    ASSERT_EQ(send_json(port, "POST", "/api/v1/control/live", R"({"action":"show","slide":{"id":"s1"}})").status, 200u);
    // Makes sure the file exists now, so that its absence after the reset means it was removed.
    ASSERT_TRUE(fs::exists(server.data_dir() / "live_state.json"));

    auto r = send_json(port, "POST", "/api/v1/test/reset", R"({"pinCode":"112233","requireApproval":true})", admin);
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.body, R"({"message":"Test state reset successfully","success":true})");

    // The device paired above is unknown again, while the fixture tokens below still work.
    EXPECT_EQ(get(port, "/api/v1/live", remote(token)).status, 401u);
    for (const auto& fixture : {kAdminToken, kOperatorToken, kDisplayToken})
        EXPECT_EQ(get(port, "/api/v1/live", remote(fixture)).status, 200u) << fixture;
    // A missing file becomes the JSON null, so the test stops at the object check instead of with
    // an exception.
    auto devices = json::parse(read_file(server.data_dir() / "devices.json").value_or("null"));
    ASSERT_TRUE(devices.is_object());
    // Three sessions, and the three fixtures are found among them below, so no other session is
    // left.
    EXPECT_EQ(devices["sessions"].size(), 3u);
    for (const auto& fixture : {kAdminToken, kOperatorToken, kDisplayToken})
        EXPECT_TRUE(devices["sessions"].contains(fixture)) << fixture;
    EXPECT_EQ(devices["monitors"], json::object());

    EXPECT_EQ(pin_now(), "112233");
    // The PIN is right, but the reset also asked for approval, hence 202 and not 200.
    EXPECT_EQ(pair_status("112233"), 202u);
    EXPECT_EQ(json::parse(get(port, "/api/v1/settings").body)["defaultTheme"], "dark");
    // Starting from the defaults shows that the "light" theme set earlier is gone from the file as
    // well.
    StoredSettings want = defaults_in(server.data_dir());
    want.approval = true;
    EXPECT_EQ(read_file(server.data_dir() / "settings.json"), settings_file(want));
    EXPECT_EQ(get(port, "/api/v1/live").body, kFreshLive);
    EXPECT_FALSE(fs::exists(server.data_dir() / "live_state.json"));

    // Without a body: a new PIN and approval off.
    EXPECT_EQ(request(port, Call{"GET", "/api/v1/test/reset", admin, ""}).status, 200u);
    auto pin = pin_now();
    EXPECT_TRUE(has_shape(pin, "999999")) << pin;
    EXPECT_NE(pin, "112233");
    // The status 200 shows both that the new PIN is valid and that approval is off again.
    EXPECT_EQ(pair_status(pin), 200u);
    want.approval = false;
    EXPECT_EQ(read_file(server.data_dir() / "settings.json"), settings_file(want));

    // Like any path under /api the reset needs a caller, and a display may not post it.
    EXPECT_EQ(send_json(port, "POST", "/api/v1/test/reset", "", remote()).status, 401u);
    EXPECT_EQ(send_json(port, "POST", "/api/v1/test/reset", "", remote(kDisplayToken)).status, 403u);
    stop(server);
}

TEST(AdminTestReset, WithTheSwitchOffThereIsNoResetRoute) {
    // Near misses are among the values: "TRUE" in capitals and "yes " with a trailing blank do not
    // turn the switch on.
    for (const char* value : {"\x01unset", "TRUE", "yes ", "0"}) {
        SCOPED_TRACE(value);
        ServerProcess server(Env{{"ORVANE_TEST_ENDPOINTS", value}});
        ASSERT_TRUE(server.start()) << server.output();
        // Both methods are tried because the reset answers to both when the switch is on.
        for (const char* method : {"POST", "GET"}) {
            auto r = request(server.port(), Call{method, "/api/v1/test/reset", {}, ""});
            EXPECT_EQ(r.status, 404u) << method;
            EXPECT_EQ(r.body, R"({"error":"not_found"})");
            EXPECT_EQ(r.header("Content-Type"), "application/json");
        }
        // Nor are there fixture sessions.
        EXPECT_EQ(get(server.port(), "/api/v1/live", remote(kAdminToken)).status, 401u);
        stop(server);
    }
}

}  // namespace
}  // namespace orvane::test
