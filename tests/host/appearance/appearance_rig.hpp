#pragma once
// The whole server in this process over a fresh data directory, with calls for the asset
// routes. A local caller counts as the admin; `remote` callers carry a fixture token.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/app_server.hpp"
#include "support/e2e_calls.hpp"
#include "support/form_body.hpp"
#include "support/http_client.hpp"

namespace orvane::test {

inline const std::string kBackgroundsPath = "/api/v1/assets/backgrounds";
inline const std::string kFontsPath = "/api/v1/assets/fonts";
// The first bytes of a JPEG and of a WebM (EBML) file.
inline const std::string kJpegMagic = "\xFF\xD8\xFF";
inline const std::string kWebmMagic = "\x1A\x45\xDF\xA3";

class AppearanceRig : public ::testing::Test {
protected:
    TempDir data;  // memory-backed where the machine has it: every upload syncs its files
    std::unique_ptr<AppServer> server = std::make_unique<AppServer>(data.path());

    // The server stopped and started again on the same data directory.
    void restart() {
        server.reset();
        server = std::make_unique<AppServer>(data.path());
    }
    std::filesystem::path backgrounds_dir() const { return data.path() / "backgrounds"; }
    std::filesystem::path fonts_dir() const { return data.path() / "fonts"; }

    Reply call(const std::string& method, const std::string& target, Headers headers = {}, std::string body = {}) {
        return request(server->port(), Call{method, target, std::move(headers), std::move(body)});
    }
    Reply get(const std::string& target, Headers headers = {}) { return call("GET", target, std::move(headers)); }
    Reply post_form(const std::string& target, const std::vector<FormPart>& parts, Headers headers = {}) {
        headers.emplace_back("Content-Type", kFormContentType);
        return call("POST", target, std::move(headers), form_body(parts));
    }
    Reply upload_background(const std::vector<FormPart>& parts, Headers headers = {}) {
        return post_form(kBackgroundsPath + "/upload", parts, std::move(headers));
    }
    Reply upload_font(const std::vector<FormPart>& parts, Headers headers = {}) {
        return post_form(kFontsPath + "/upload", parts, std::move(headers));
    }
    static std::set<std::string> entries_of(const std::filesystem::path& dir) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
        return names;
    }
    static nlohmann::json json_of(const Reply& reply) { return nlohmann::json::parse(reply.body); }
    static std::string error_of(const Reply& reply) {
        auto j = nlohmann::json::parse(reply.body, nullptr, false);
        return j.is_object() && j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : "";
    }
};

}  // namespace orvane::test
