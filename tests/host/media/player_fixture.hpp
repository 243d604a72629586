#pragma once
// The running server for the player's tests: in process, with its media folder ("audio" in
// the data directory) filled before start-up when a test asks, and small helpers for its API.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/app_server.hpp"
#include "support/audio_fixtures.hpp"
#include "support/http_client.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {

using nlohmann::json;

// GET /api/v1/player/state of a fresh server, byte for byte.
inline const std::string kInitialPlayerState =
    R"({"isPlaying":false,"isPaused":false,"currentTrackId":"","currentTrackTitle":"","currentTime":0.0,)"
    R"("duration":0.0,"pitch":0,"volume":0.9,"isMuted":false,"selectedOutputDeviceId":"soundcard-output-1"})";

inline const std::string kDisplayToken = "screens-pass-badge";

// The content of a regular file; "" for anything else.
inline std::string file_text(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Keys of an object in the order the server wrote them.
inline std::vector<std::string> keys_in_order(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

class PlayerServer {
public:
    // `fill` lays down the media folder's files before start-up.
    explicit PlayerServer(std::function<void(const std::filesystem::path& media)> fill = {})
        : prepared_(prepare(dir_.path(), fill)), server(dir_.path()) {}

    std::uint16_t port() const { return server.port(); }
    std::filesystem::path media() const { return dir_.path() / "audio"; }
    const std::filesystem::path& data() const { return dir_.path(); }

    Reply get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) {
        return test::get(port(), target, std::move(headers));
    }
    Reply post(const std::string& target, const std::string& body) { return send_json(port(), "POST", target, body); }
    Reply send(const std::string& method, const std::string& target, const std::string& body = {},
               std::vector<std::pair<std::string, std::string>> headers = {}) {
        return request(port(), Call{method, target, std::move(headers), body});
    }
    json get_json(const std::string& target) { return json::parse(get(target).body, nullptr, false); }
    json tracks() { return get_json("/api/v1/player/tracks"); }
    // The id of the listed track with that file name, or "".
    std::string id_of(const std::string& file_name) {
        for (const auto& t : tracks())
            if (t["fileName"] == file_name) return t["id"];
        return "";
    }
    std::unique_ptr<WsClient> socket(const std::string& query = "?deviceName=Desk") {
        auto ws = std::make_unique<WsClient>();
        EXPECT_TRUE(ws->connect(port(), "/ws" + query)) << query;
        return ws;
    }

private:
    static bool prepare(const std::filesystem::path& data, const std::function<void(const std::filesystem::path&)>& fill) {
        if (fill) fill(data / "audio");
        return true;
    }
    TempDir dir_;
    bool prepared_;

public:
    AppServer server;
};

// The "state" of the next PLAYER_STATE message, or null after the timeout.
inline json next_player_state(WsClient& ws, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto text = ws.read_type("PLAYER_STATE", timeout);
    if (!text) return nullptr;
    return json::parse(*text)["state"];
}

}  // namespace orvane::test
