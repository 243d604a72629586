#include "host/browser/opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace orvane::host::browser {

bool is_disabled() {
    const char* v = std::getenv("ORVANE_OPEN_BROWSER");
    if (!v) return false;
    std::string_view s(v);
    return s == "0" || s == "no" || s == "false";
}

OpenCommand open_command(std::string_view os, std::string_view url) {
    if (os == "macos") return {"open", {std::string(url)}};
    if (os == "windows") return {"cmd", {"/C", "start", "", std::string(url)}};
    return {"xdg-open", {std::string(url)}};
}

void open(const std::string& url) {
    if (is_disabled()) return;
    auto cmd = open_command("linux", url);
    std::vector<char*> argv;
    argv.push_back(cmd.program.data());
    for (auto& a : cmd.args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, cmd.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;  // no opener on this machine: nothing to report
    // Reap the opener so it leaves no zombie; its status is of no interest.
    int status = 0;
    waitpid(pid, &status, 0);
}

void open_when_ready(std::string url) {
    if (is_disabled()) return;
    try {
        std::thread([url = std::move(url)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            open(url);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the operator opens the page by hand.
    }
}

}  // namespace orvane::host::browser
