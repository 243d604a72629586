/*
 * Runs a server binary as a child process with a temporary folder of its own and follows it
 * through its log file. The constructor fixes paths and environment, start() spawns the child and
 * polls the log for the port, and running() and wait_exit() collect the exit. They share pid_ and
 * status_: a positive pid_ with an empty status_ is a child not yet reaped, while a set status_
 * means the pid may already belong to another process.
 */
#include "support/server_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <thread>
#include <vector>

namespace orvane::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    // Memory-backed when the machine has it: the server syncs its files on every change, and on
    // a disk that dominates the run time of tests that change the live state many times.
    std::error_code ec;
    auto base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    for (;;) {
        auto p = base / ("orvane-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::error_code ec;
        // False for a name already taken, so the loop draws another and the destructor removes
        // only a directory this object created.
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// An empty data dir stands for the fresh one inside the process's own folder.
ServerProcess::ServerProcess(std::map<std::string, std::string> env) : ServerProcess(std::move(env), fs::path()) {}

ServerProcess::ServerProcess(std::map<std::string, std::string> env, std::filesystem::path data_dir) {
    data_dir_ = data_dir.empty() ? dir_.path() / "data" : std::move(data_dir);
    out_path_ = dir_.path() / "output.log";
    env_ = {{"PORT", "0"}, {"ORVANE_DATA_DIR", data_dir_.string()}, {"ORVANE_OPEN_BROWSER", "0"},
             {"NO_COLOR", "1"}, {"HOME", dir_.path().string()}, {"PATH", "/usr/local/bin:/usr/bin:/bin"},
             // No sound devices unless the test writes a configuration: never the machine's own.
             {"ALSA_CONFIG_PATH", "/dev/null"}};
    // After the defaults, so the test's values win: {"PORT", "8080"} replaces "0". The value
    // "\x01unset" makes start() leave the variable out.
    for (auto& [k, v] : env) env_[k] = v;
    // The child sees only env_, so sanitizer options have to be copied over; emplace keeps a value
    // the test has set itself.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env_.emplace("ASAN_OPTIONS", asan);
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env_.emplace("UBSAN_OPTIONS", ubsan);
}

ServerProcess::~ServerProcess() {
    // The child has to be gone before dir_ is destroyed, which happens after this body and deletes
    // its working folder.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
    }
}

std::string ServerProcess::output() const {
    std::ifstream in(out_path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ServerProcess::start(std::chrono::milliseconds timeout) {
    std::vector<std::string> envs;
    for (auto& [k, v] : env_)
        if (v != "\x01unset") envs.push_back(k + "=" + v);
    // Points into the strings of envs, which must not change from here until the spawn.
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string server = binary_.string();
    std::vector<std::string> args;
    if (!nofile_.empty()) args = {"/usr/bin/prlimit", "--nofile=" + nofile_, "--"};
    args.push_back(server);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string& bin = args.front();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both streams share one file offset, so neither overwrites the other's text.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
    int rc = posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    static const std::regex bound(R"(HTTP REST API: http://0\.0\.0\.0:(\d+))");
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::smatch m;
        auto out = output();
        if (std::regex_search(out, m, bound) && out.find("Панель оператора") != std::string::npos) {
            port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
            return true;
        }
        if (!running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ServerProcess::running() {
    if (pid_ <= 0 || status_) return false;
    int st = 0;
    auto r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        // Exit code 3 stays 3; death by SIGTERM (15) gives 128 + 15 = 143, as in a shell.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

void ServerProcess::signal(int signo) {
    if (pid_ > 0 && !status_) ::kill(pid_, signo);
}

std::optional<int> ServerProcess::wait_exit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!running()) return status_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    int st = 0;
    waitpid(pid_, &st, 0);
    // Marks the child as reaped, so the destructor sends no second kill; a later wait_exit()
    // returns this -1.
    status_ = -1;
    return std::nullopt;
}

}  // namespace orvane::test
