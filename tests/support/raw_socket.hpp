#pragma once
// A plain TCP connection to a server on this machine, for requests that an HTTP client would
// not send: half-sent headers, odd framing, bytes after a body.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace orvane::test {

class RawSocket {
public:
    explicit RawSocket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return connected_; }

    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads and drops what the server sends until it closes the connection; the byte count.
    // For answers too large to hold.
    std::uint64_t drain_until_closed() {
        std::uint64_t total = 0;
        char buf[1 << 16];
        for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) total += static_cast<std::uint64_t>(n);
        return total;
    }

    // Everything the server sends until it closes the connection or the time runs out; `closed`
    // tells which.
    std::string read_until_closed(std::chrono::milliseconds timeout, bool* closed = nullptr) {
        return read_until({}, timeout, closed);
    }

    // The same, but it also stops as soon as what arrived holds `marker` (when not empty).
    std::string read_until(const std::string& marker, std::chrono::milliseconds timeout, bool* closed = nullptr) {
        std::string out;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        if (closed) *closed = false;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return out;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
            char buf[16384];
            auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed) *closed = true;
                return out;
            }
            out.append(buf, static_cast<std::size_t>(n));
            if (!marker.empty() && out.find(marker) != std::string::npos) return out;
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

// How many answers the bytes read from a connection hold, counted by their status lines (an
// answer's body need not end in a line break, so the next one may follow on the same line).
inline int answers_in(const std::string& bytes) {
    int n = 0;
    for (auto at = bytes.find("HTTP/1."); at != std::string::npos; at = bytes.find("HTTP/1.", at + 1)) ++n;
    return n;
}

}  // namespace orvane::test
