/*
 * Asks the kernel which local IPv4 address it would use to reach each of a list of targets and
 * returns the first usable one. A target with no route, or one reached from an unusable address,
 * just moves the search on to the next.
 */
#include "host/routes/system_local_ip.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace orvane::host::routes {

namespace {
// Closes the descriptor on every early return of probe; a negative fd means the socket was never
// opened.
struct Socket {
    int fd;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

struct Probe {
    const char* ip;
    std::uint16_t port;
};
// Order matters, as the first success wins: public addresses come first, then private ones for a
// network without a route outside.
constexpr Probe kProbes[] = {{"8.8.8.8", 80},     {"1.1.1.1", 80},  {"192.168.1.1", 80},
                             {"192.168.0.1", 80}, {"10.0.0.1", 80}, {"172.16.0.1", 80}};

std::optional<std::string> probe(const Probe& p) {
    Socket s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (s.fd < 0) return std::nullopt;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(p.port);
    if (::inet_pton(AF_INET, p.ip, &to.sin_addr) != 1) return std::nullopt;
    if (::connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return std::nullopt;
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(s.fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return std::nullopt;
    auto addr = ntohl(local.sin_addr.s_addr);
    auto first = addr >> 24;
    auto second = (addr >> 16) & 0xFF;
    if (first == 127 || addr == 0 || (first == 169 && second == 254)) return std::nullopt;
    char text[INET_ADDRSTRLEN];
    if (!::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
    return std::string(text);
}
}  // namespace

std::optional<std::string> get_local_ip() {
    for (const auto& p : kProbes)
        if (auto ip = probe(p)) return ip;
    return std::nullopt;
}

}  // namespace orvane::host::routes
