#include "infrastructure/platform/system_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <thread>

#include "domain/host/text.hpp"

extern char** environ;

#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::platform {

namespace {

using app::host::CommandError;
using app::host::CommandOutput;
using Clock = std::chrono::steady_clock;

using fs::UniqueFd;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

std::string os_error_text(int err) { return fs::os_error_text(std::error_code(err, std::generic_category())); }

CommandError not_started(int err) { return {CommandError::Kind::NotStarted, os_error_text(err)}; }

bool open_pipe(Pipe& p) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    p.read = UniqueFd(fds[0]);
    p.write = UniqueFd(fds[1]);
    return true;
}

// The spawn attributes and file actions, released however the spawn ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Reads whatever is ready on the two pipes until both reach end of file or the deadline passes.
// False on expiry.
bool drain(UniqueFd& out, UniqueFd& err, std::string& out_bytes, std::string& err_bytes, Clock::time_point deadline) {
    char buf[65536];
    while (out.get() >= 0 || err.get() >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
        int n = ::poll(fds, 2, static_cast<int>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        UniqueFd* ends[2] = {&out, &err};
        std::string* sinks[2] = {&out_bytes, &err_bytes};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ends[i]->reset();
            }
        }
    }
    return true;
}

// Waits for the child until the deadline; its exit code (-1 after a signal, or when the status
// was lost to someone else reaping it), or nullopt on expiry.
std::optional<std::int32_t> reap(pid_t pid, Clock::time_point deadline) {
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0 && errno != EINTR) return -1;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void kill_and_reap(pid_t pid) {
    // The child leads its own process group, so whatever it started dies with it.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

SystemRunner::SystemRunner(std::chrono::milliseconds time_limit) : time_limit_(time_limit) {}

app::Expected<CommandOutput, CommandError> SystemRunner::run(const std::string& program,
                                                              const std::vector<std::string>& args) {
    Pipe out, err;
    if (!open_pipe(out) || !open_pipe(err)) return app::fail(not_started(errno));

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
    // The child gets the default signal dispositions and an empty mask, whatever the server set
    // up for itself, and a process group of its own so a time-out can end all of it.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&setup.attr, &empty);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (rc != 0) return app::fail(not_started(rc));
    out.write.reset();
    err.write.reset();

    const auto deadline = Clock::now() + time_limit_;
    std::string out_bytes, err_bytes;
    std::optional<std::int32_t> code;
    if (drain(out.read, err.read, out_bytes, err_bytes, deadline)) code = reap(pid, deadline);
    if (!code) {
        kill_and_reap(pid);
        return app::fail(CommandError{CommandError::Kind::TimedOut,
                                      "timed out after " + std::to_string(time_limit_.count()) + " ms"});
    }

    CommandOutput result;
    result.stdout_text = domain::host::lossy_utf8(out_bytes);
    result.stderr_text = domain::host::lossy_utf8(err_bytes);
    result.code = *code;
    return result;
}

}  // namespace orvane::infra::platform
