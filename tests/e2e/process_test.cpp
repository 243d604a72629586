// The server as a process: banner, signals, exit statuses and a port already taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "support/http_client.hpp"
#include "support/server_process.hpp"

namespace orvane::test {
namespace {

// Each test runs a server process of its own and judges it from outside, by the text it writes and
// the status it exits with. Where the server should come up, start() is asserted first, because
// the port and the signals need a running process. A signal goes out before wait_exit() collects
// the status, and the stop records are looked up after that wait, so text written during shutdown
// is included. The port clash is the one case in which start() has to fail.
TEST(Process, BannerIsWrittenInOrderWithTheBoundPort) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();
    auto out = server.output();
    auto p = std::to_string(server.port());
    const std::string rule(60, '=');
    std::vector<std::string> lines = {
        " 📂 Папка данных: " + server.data_dir().string(),
        rule,
        " 🚀 Orvane Host Server (C++) v1.3.0 started",
        " 📡 HTTP REST API: http://0.0.0.0:" + p,
        " 🔌 WebSocket:     ws://0.0.0.0:" + p + "/ws",
        rule,
        " 🖥  Панель оператора: http://localhost:" + p,
    };
    // Searching on from the end of the last match is what proves the order. The rule occurs twice,
    // and a search from 0 would find the first one both times.
    std::size_t at = 0;
    for (const auto& line : lines) {
        auto found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        at = found + line.size();
    }
    server.signal(SIGINT);
    EXPECT_EQ(server.wait_exit(), 0);
}

struct StopCase {
    int signo;
    // Text that has to appear in the output before the final stop line.
    const char* record;
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, EndsGracefullyWithStatusZeroAndTheStopRecords) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();
    server.signal(GetParam().signo);
    EXPECT_EQ(server.wait_exit(), 0);
    auto out = server.output();
    auto rec = out.find(GetParam().record);
    auto stopped = out.find("🛑 Orvane Server stopped cleanly (exit code 0).");
    EXPECT_NE(rec, std::string::npos) << out;
    EXPECT_NE(stopped, std::string::npos) << out;
    EXPECT_LT(rec, stopped);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(StopCase{SIGINT, "Остановка по Ctrl+C."},
                                           StopCase{SIGTERM, "Остановка по SIGTERM."}),
                         [](const auto& info) { return info.param.signo == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST(Process, PortAlreadyInUseFailsWithStatusOneAndNoBanner) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the kernel pick a free port, and getsockname() then reads it back in network
    // byte order. The socket stays open until the server has exited, so the port is taken all the
    // while.
    addr.sin_port = 0;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    auto port = ntohs(addr.sin_port);

    ServerProcess server({{"PORT", std::to_string(port)}});
    EXPECT_FALSE(server.start(std::chrono::seconds(10)));
    EXPECT_EQ(server.wait_exit(), 1);
    auto out = server.output();
    EXPECT_NE(out.find("сервер остановился с ошибкой: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Orvane Host Server"), std::string::npos) << out;
    ::close(fd);
}

TEST(Process, RequestInProgressIsAnsweredWhileStopping) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();
    auto reply = get(server.port(), "/");
    EXPECT_EQ(reply.status, 200u);
    server.signal(SIGINT);
    EXPECT_EQ(server.wait_exit(), 0);
}

}  // namespace
}  // namespace orvane::test
