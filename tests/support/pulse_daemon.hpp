#pragma once
// A PulseAudio server of the test's own, on a socket in a fresh folder, with one null sink
// "hall" whose monitor ALSA's pulse plugin can capture from; and the small process helpers it
// needs.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/server_process.hpp"

namespace orvane::test {

// Starts a program found on PATH with the current environment plus `env_extra`, its output
// discarded; -1 when it cannot be started.
pid_t spawn_quiet(const std::vector<std::string>& args, const std::vector<std::string>& env_extra = {});
// Waits for the child and returns its wait status.
int wait_child(pid_t pid);

class PulseDaemon {
public:
    PulseDaemon();
    ~PulseDaemon();  // kills the daemon when it still runs
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    // Starts the daemon and waits until it answers; false when it does not.
    bool start(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Ends the daemon at once (SIGKILL), as a crashed sound server ends.
    void end();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    std::string server() const { return "unix:" + socket().string(); }  // for PULSE_SERVER
    // Plays `seconds` of a 1 kHz sine at half of full scale, 48 kHz stereo, into "hall".
    void play_tone(double seconds);
    // An ALSA configuration whose "default" and hinted "hall" PCMs capture the sink's monitor.
    static std::string alsa_config();

private:
    std::filesystem::path socket() const { return dir_.path() / "native"; }
    std::vector<std::string> env() const;

    TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace orvane::test
