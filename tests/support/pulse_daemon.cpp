/*
 * Starts a private PulseAudio daemon and the command-line clients that probe it and play into it.
 * The constructor writes the daemon's configuration into a temporary folder, start launches it and
 * polls until it answers, and end kills and reaps it. Daemon and clients get the same environment,
 * which points them to the socket in that folder. A daemon can be started again after end.
 */
#include "support/pulse_daemon.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <thread>

extern char** environ;

namespace orvane::test {

pid_t spawn_quiet(const std::vector<std::string>& args, const std::vector<std::string>& env_extra) {
    std::vector<std::string> strings = args;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    // The pointers refer into the string vectors, so they are collected only once those have
    // stopped growing.
    std::vector<char*> argv, envp;
    for (auto& a : strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_child(pid_t pid) {
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    return status;
}

PulseDaemon::PulseDaemon() {
    std::ofstream(dir_.path() / "default.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket().string() << "\n"
        << "load-module module-null-sink sink_name=hall rate=48000 channels=2\n";
}

PulseDaemon::~PulseDaemon() { end(); }

std::vector<std::string> PulseDaemon::env() const {
    return {"PULSE_SERVER=" + server(), "HOME=" + dir_.path().string(), "XDG_RUNTIME_DIR=" + dir_.path().string()};
}

bool PulseDaemon::start(std::chrono::milliseconds limit) {
    std::error_code ec;
    // A killed daemon leaves its socket file behind; removing it keeps the existence check below
    // from matching the old one.
    std::filesystem::remove(socket(), ec);
    pid_ = spawn_quiet({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "-F", (dir_.path() / "default.pa").string()},
                       env());
    if (pid_ <= 0) return false;
    auto end_at = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end_at) {
        // The socket file can appear before the daemon is ready, so pactl must also complete a
        // real query.
        if (std::filesystem::exists(socket()) && wait_child(spawn_quiet({"pactl", "info"}, env())) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PulseDaemon::end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Reaps the child so it does not stay a zombie; resetting pid_ then makes a second call do
    // nothing.
    wait_child(pid_);
    pid_ = -1;
}

void PulseDaemon::play_tone(double seconds) {
    std::string bytes;
    auto frames = static_cast<int>(seconds * 48000);
    for (int i = 0; i < frames; ++i) {
        // One period is 48 frames. At i = 12, a quarter period, the sine is 1 and v is 16384,
        // written low byte first as 00 40 for both channels.
        auto v = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0));
        for (int c = 0; c < 2; ++c) {
            bytes += static_cast<char>(v & 0xFF);
            bytes += static_cast<char>((v >> 8) & 0xFF);
        }
    }
    auto path = dir_.path() / "tone.raw";
    std::ofstream(path, std::ios::binary) << bytes;
    // Returns only after pacat has exited.
    wait_child(spawn_quiet(
        {"pacat", "--raw", "--format=s16le", "--rate=48000", "--channels=2", "-d", "hall", path.string()}, env()));
}

std::string PulseDaemon::alsa_config() {
    return "pcm.default { type pulse; device \"hall.monitor\" }\n"
           "pcm.hall { type pulse; device \"hall.monitor\"; hint { show on; description \"Hall\" } }\n";
}

}  // namespace orvane::test
