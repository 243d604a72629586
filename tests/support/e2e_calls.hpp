#pragma once
// What the end-to-end tests share: the fixture tokens of test mode, callers that are not the
// host computer, files of the data directory and the key order of written JSON.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/server_process.hpp"

namespace orvane::test {

using Headers = std::vector<std::pair<std::string, std::string>>;
// The environment of a server; spelled out because a brace list of two literals would also
// read as a pair of iterators.
using Env = std::map<std::string, std::string>;

inline const std::string kAdminToken = "chief-pass-badge";
inline const std::string kOperatorToken = "headdesk-pass-badge";
inline const std::string kDisplayToken = "screens-pass-badge";

// GET /api/v1/live of a fresh session, byte for byte.
inline const std::string kFreshLive =
    R"({"mode":"clear","slide":null,"nextSlide":null,"isLive":false,"isBlackout":false,"isClearText":true})";

// Every test connection comes from 127.0.0.1; a Host header that names no local address makes
// it a caller on another computer, one that only a token can identify.
inline const std::pair<std::string, std::string> kRemoteHost{"Host", "hall-tablet.example.org"};

// A caller on another computer with the given token (none when empty).
inline Headers remote(const std::string& token = "") {
    Headers h{kRemoteHost};
    if (!token.empty()) h.emplace_back("Authorization", "Bearer " + token);
    return h;
}

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The permission bits of a file, or -1 when it is missing.
inline int file_mode(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// Polls until the condition holds or the time is up; the condition's last answer.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Ends the server as Ctrl+C does and expects the clean exit.
inline void stop(ServerProcess& server) {
    server.signal(SIGINT);
    EXPECT_EQ(server.wait_exit(), 0) << server.output();
}

// Whether the text has the shape of a pattern in which '9' stands for a decimal digit, 'f' for
// a lower-case hexadecimal digit and every other character for itself.
inline bool has_shape(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool digit = c >= '0' && c <= '9';
        if (pattern[i] == '9' ? !digit : pattern[i] == 'f' ? !(digit || (c >= 'a' && c <= 'f')) : c != pattern[i])
            return false;
    }
    return true;
}

// Top-level keys in the order the server wrote them.
inline std::vector<std::string> written_keys(const std::string& text) {
    std::vector<std::string> out;
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!j.is_object()) return out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace orvane::test
