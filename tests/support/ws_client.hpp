#pragma once
// A blocking WebSocket client for tests against a server on this machine.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

struct WsFrame {
    enum class Kind { Text, Closed, Timeout, Error } kind = Kind::Error;
    std::string text;
    std::uint16_t close_code = 0;
    std::string close_reason;
};

class WsClient {
public:
    WsClient();
    ~WsClient();
    // Opens ws://127.0.0.1:port<target>. False when the handshake did not complete; the HTTP
    // status of a refused handshake is then in handshake_status().
    bool connect(std::uint16_t port, const std::string& target,
                 std::vector<std::pair<std::string, std::string>> headers = {});
    // A receive buffer this small (set before connecting) makes the server's writes back up
    // as soon as the client stops reading.
    void use_small_receive_buffer() { small_buffer_ = true; }
    unsigned handshake_status() const { return handshake_status_; }
    bool send(const std::string& text);
    WsFrame read(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads until a text frame whose JSON "type" is the given one, or the timeout.
    std::optional<std::string> read_type(const std::string& type, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    unsigned handshake_status_ = 0;
    bool small_buffer_ = false;
};

}  // namespace orvane::test
