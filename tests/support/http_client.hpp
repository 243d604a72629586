#pragma once
// A small blocking HTTP/1.1 client for tests against a server on this machine.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct Reply {
    unsigned status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::string> header(const std::string& name) const;
};

struct Call {
    std::string method = "GET";
    std::string target = "/";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// One request on a fresh connection. status 0 when the connection failed.
Reply request(std::uint16_t port, const Call& call, const std::string& host = "127.0.0.1");
Reply get(std::uint16_t port, const std::string& target,
          std::vector<std::pair<std::string, std::string>> headers = {});
Reply send_json(std::uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                std::vector<std::pair<std::string, std::string>> headers = {});

}  // namespace orvane::test
