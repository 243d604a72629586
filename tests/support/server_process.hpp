#pragma once
// Runs the built server as a child process with its own data directory and environment, for
// tests of the whole program: banner, signals, exit statuses, HTTP through a real socket.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class ServerProcess {
public:
    // Environment on top of a minimal default: a fresh data dir, PORT=0, no browser.
    explicit ServerProcess(std::map<std::string, std::string> env = {});
    // The same on the given data dir, so that a second process finds the files of the first.
    ServerProcess(std::map<std::string, std::string> env, std::filesystem::path data_dir);
    ~ServerProcess();

    // Before start: run under `prlimit --nofile=soft:hard`, as a hall computer may.
    void limit_open_files(unsigned soft, unsigned hard) {
        limits_.push_back("--nofile=" + std::to_string(soft) + ":" + std::to_string(hard));
    }
    // Before start: run under `prlimit --fsize=bytes`, so a write past it fails as on a full disk.
    void limit_file_size(std::uint64_t bytes) { limits_.push_back("--fsize=" + std::to_string(bytes)); }
    // Before start: another build of the server (the benchmarks compare two).
    void use_binary(std::filesystem::path binary) { binary_ = std::move(binary); }

    // Starts the binary; waits until the log shows the bound port (or the process ends).
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::uint16_t port() const { return port_; }
    const std::filesystem::path& data_dir() const { return data_dir_; }
    std::string output() const;  // everything written to stdout and stderr so far
    void signal(int signo);
    // The exit status, or nullopt when it did not end in time (it is then killed).
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool running();
    pid_t pid() const { return pid_; }

private:
    TempDir dir_;
    std::filesystem::path data_dir_;
    std::filesystem::path out_path_;
    std::map<std::string, std::string> env_;
    std::vector<std::string> limits_;  // prlimit options
    std::filesystem::path binary_ = ORVANE_BINARY;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::optional<int> status_;
};

}  // namespace orvane::test
