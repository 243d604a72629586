/*
 * Stands in for the ports the media service calls, so a test can preset answers, run commands and
 * then compare what reached each port. The two hooks of the output run test code on the calling
 * thread in the middle of a call, which lets a test place another command at that exact point. The
 * call log and the published lists are appended under a mutex because commands may come from
 * several threads. The public fields have no lock for readers, so a test reads them when no other
 * thread is writing.
 */
#pragma once
// Fake ports of the media service: an output that records every call and answers what the test
// sets, a catalog and a file store in memory, and a publisher that keeps the player states.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "application/media/media_service.hpp"

namespace orvane::app::media::testing {

class FakeOutput final : public AudioOutput {
public:
    std::vector<std::string> calls;  // "play file pitch start volume", "pause", ...
    double reported_position = 0.0;
    bool playing = false;
    // Runs inside is_playing, with no lock of the service held.
    std::function<void()> on_is_playing;
    // Runs inside pause, while the command is between its start and its end.
    std::function<void()> on_pause;

    // The id matches the device the service tests expect to be selected before a command changes
    // it.
    std::vector<OutputDevice> devices() override { return {{"soundcard-output-1", "Desk", true}}; }
    void set_output_device(const std::string& id) override { record("device " + id); }
    FailureText play(const std::filesystem::path& file, std::int32_t pitch, double start, double volume) override {
        record("play " + file.string() + " " + std::to_string(pitch) + " " + num(start) + " " + num(volume));
        playing = true;
        return std::nullopt;
    }
    void pause() override {
        record("pause");
        // `playing` is left as it was, so after a pause this fake still answers true from
        // is_playing.
        if (on_pause) on_pause();
    }
    FailureText resume(double volume) override {
        record("resume " + num(volume));
        // Fails on each call and leaves `playing` alone, so a later tick finds an output that is
        // not running.
        return std::string("No track loaded to resume");
    }
    void stop() override {
        record("stop");
        playing = false;
    }
    FailureText seek(double seconds) override {
        record("seek " + num(seconds));
        return std::nullopt;
    }
    void set_volume(double v) override { record("volume " + num(v)); }
    void set_pitch(std::int32_t p) override { record("pitch " + std::to_string(p)); }
    double position() override { return reported_position; }
    bool is_playing() override {
        // The hook comes before the flag is read, so it can still change the answer.
        if (on_is_playing) on_is_playing();
        return playing;
    }

    static std::string num(double v) {
        char buf[32];
        // %g drops trailing zeros, which keeps the expected strings short: 0.9 gives "0.9" and 1.0
        // gives "1", where std::to_string would give "0.900000".
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }

private:
    void record(std::string call) {
        std::lock_guard lock(mu_);
        calls.push_back(std::move(call));
    }
    std::mutex mu_;
};

class FakeCatalog final : public TrackCatalog {
public:
    std::vector<Track> next_scan;
    std::vector<Track> remembered;
    std::vector<Track> scan(const std::filesystem::path&) override { return next_scan; }
    void remember(const Track& track) override { remembered.push_back(track); }
};

class FakeFiles final : public TrackFiles {
public:
    std::vector<std::pair<std::string, std::string>> stored;  // name, bytes
    FailureText store_failure;
    std::filesystem::path resolve(const std::string& dir, const std::string& name) override {
        return std::filesystem::path(dir) / name;
    }
    std::filesystem::path destination(const std::string& dir, const std::string& name) override {
        // Joins the names and looks for no clash, so a suffix such as " (2)" in a tested path was
        // chosen by the caller.
        return resolve(dir, name);
    }
    FailureText store(const std::string&, const std::string& name, std::string_view bytes) override {
        // Returns before recording, so a failed store leaves `stored` unchanged.
        if (store_failure) return store_failure;
        stored.emplace_back(name, std::string(bytes));
        return std::nullopt;
    }
};

class StatePublisher final : public EventPublisher {
public:
    void publish(const DomainEvent& event) override {
        std::lock_guard lock(mu_);
        if (auto* p = std::get_if<PlayerChanged>(&event)) {
            if (auto* state = std::get_if<domain::media::PlaybackState>(&p->change)) states_.push_back(*state);
            if (auto* job = std::get_if<domain::media::RenderJob>(&p->change)) jobs_.push_back(*job);
        }
    }
    std::vector<domain::media::PlaybackState> states() {
        // Returns a copy taken under the lock, so the caller can walk it while other threads go on
        // publishing.
        std::lock_guard lock(mu_);
        return states_;
    }
    std::vector<domain::media::RenderJob> jobs() {
        std::lock_guard lock(mu_);
        return jobs_;
    }

private:
    std::mutex mu_;
    std::vector<domain::media::PlaybackState> states_;
    std::vector<domain::media::RenderJob> jobs_;
};

}  // namespace orvane::app::media::testing
