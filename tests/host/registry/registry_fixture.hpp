#pragma once
// The running server (in process, port 0) pointed at a registry server of the test's own, with
// the registry client's diagnostic lines collected and its limits shortened.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include <nlohmann/json.hpp>

#include "support/app_server.hpp"
#include "support/http_client.hpp"
#include "support/module_server.hpp"
#include "support/scratch_dir.hpp"

namespace orvane::host {

struct RegistryLines {
    std::mutex mu;
    std::vector<std::string> lines;
    std::vector<std::string> take() {
        std::lock_guard lock(mu);
        return std::exchange(lines, {});
    }
};

class RegistryRoutesTest : public ::testing::Test {
protected:
    static adapters::RegistryLimits limits() {
        adapters::RegistryLimits l;
        l.registry_timeout = std::chrono::seconds(5);
        l.download_silence = std::chrono::seconds(30);
        return l;
    }
    adapters::RegistrySetup setup() {
        return {"", limits(), infra::net::ProxyEnv{}, [lines = lines](const std::string& line) {
                    std::lock_guard lock(lines->mu);
                    lines->lines.push_back(line);
                }};
    }

    void use_registry(const std::string& url) {
        auto r = test::send_json(server.port(), "PUT", "/api/v1/settings", nlohmann::json{{"bibleRegistryUrl", url}}.dump());
        ASSERT_EQ(r.status, 200u) << r.body;
    }
    nlohmann::json get_json(const std::string& target, unsigned status = 200) {
        auto r = test::get(server.port(), target);
        EXPECT_EQ(r.status, status) << r.body;
        return nlohmann::json::parse(r.body, nullptr, false);
    }
    test::Reply post(const std::string& target, const nlohmann::json& body) {
        return test::send_json(server.port(), "POST", target, body.dump());
    }

    std::shared_ptr<RegistryLines> lines = std::make_shared<RegistryLines>();
    orvane::testing::ScratchDir data;
    test::ModuleServer files;
    test::AppServer server{data.path(), false, setup()};
};

inline std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace orvane::host
