// The player's sound through the running server, on ALSA configurations the test writes: no
// device at all (placeholders and the virtual clock), a null device (a track ends at once), a
// file device (the exact samples, shifted and at the volume), and a PulseAudio sink of the
// test's own (paced playback, and a stalled sound server that makes the open time out).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/audio_fixtures.hpp"
#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/pulse_daemon.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The frequency of the left channel of raw 16-bit stereo at 48 kHz, from its rising zero
// crossings between two times in seconds (by default the middle half).
double left_frequency(const std::string& raw, double from = -1, double to = -1) {
    const double rate = 48000;
    const auto* s = reinterpret_cast<const std::int16_t*>(raw.data());
    const std::size_t frames = raw.size() / 4;
    const auto begin = from < 0 ? frames / 4 : std::min(frames, static_cast<std::size_t>(from * rate));
    const auto end = to < 0 ? 3 * frames / 4 : std::min(frames, static_cast<std::size_t>(to * rate));
    double first = -1, last = 0;
    int crossings = 0;
    for (std::size_t i = begin; i + 1 < end; ++i) {
        double a = s[2 * i], b = s[2 * i + 2];
        if (a < 0 && b >= 0) {
            double t = static_cast<double>(i) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

class PlayerAudio : public ::testing::Test {
protected:
    // A server whose media folder holds "hymn.wav": `seconds` of a 440 Hz sine, 48 kHz stereo.
    std::unique_ptr<ServerProcess> start(const std::string& alsa, double seconds, Env env = {}) {
        write_file(alsa_dir.path() / "asound.conf", alsa);
        env["ALSA_CONFIG_PATH"] = (alsa_dir.path() / "asound.conf").string();
        env["ORVANE_LOG"] = "orvane_server=info,orvane_http=info,orvane_infrastructure::audio::player=warn";
        auto s = std::make_unique<ServerProcess>(env);
        EXPECT_TRUE(orvane::testing::run_ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                                                    std::to_string(seconds) + " -ac 2 -c:a pcm_s16le",
                                                s->data_dir() / "audio" / "hymn.wav"));
        EXPECT_TRUE(s->start()) << s->output();
        return s;
    }
    static std::string track_id(ServerProcess& s) {
        auto tracks = json::parse(get(s.port(), "/api/v1/player/tracks").body, nullptr, false);
        return tracks.is_array() && !tracks.empty() ? tracks[0].value("id", "") : "";
    }
    static json state(ServerProcess& s) { return json::parse(get(s.port(), "/api/v1/player/state").body, nullptr, false); }
    static Reply control(ServerProcess& s, const json& body) {
        return send_json(s.port(), "POST", "/api/v1/player/control", body.dump());
    }
    static std::string pcm_file(const fs::path& capture, const std::string& slave) {
        return "pcm.!default { type file; slave.pcm \"" + slave + "\"; file \"" + capture.string() +
               "\"; format \"raw\"; hint { show on; description \"Capture\" } }\n";
    }
    TempDir alsa_dir;
};

TEST_F(PlayerAudio, WithoutAnyDeviceTheListHasThePlaceholdersAndTracksRunOnTheClock) {
    auto s = start("", 1.0);
    auto devices = json::parse(get(s->port(), "/api/v1/player/devices").body, nullptr, false);
    ASSERT_TRUE(devices.is_array());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["id"], "soundcard-output-1");
    EXPECT_EQ(devices[0]["name"], "Focusrite Scarlett 2i2 USB");

    ASSERT_EQ(control(*s, {{"action", "play"}, {"trackId", track_id(*s)}, {"position", 10}}).status, 200u);
    EXPECT_TRUE(eventually([&] { return state(*s)["currentTime"].get<double>() > 10.5; }, 3s));
    EXPECT_TRUE(state(*s)["isPlaying"].get<bool>());  // past the 1 s track: the clock has no end
    EXPECT_NE(s->output().find("Physical audio playback failed for \""), std::string::npos) << s->output();
    EXPECT_NE(s->output().find("falling back to virtual"), std::string::npos);
    stop(*s);
}

TEST_F(PlayerAudio, OnTheNullDeviceATrackEndsAtOnceAndTheTickStopsAtZero) {
    auto s = start("pcm.!default { type null; hint { show on; description \"Null\" } }\n", 3.0);
    auto devices = json::parse(get(s->port(), "/api/v1/player/devices").body, nullptr, false);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["name"], "Системное устройство");
    ASSERT_EQ(control(*s, {{"action", "play"}, {"trackId", track_id(*s)}}).status, 200u);
    EXPECT_TRUE(eventually([&] {
        auto st = state(*s);
        return !st["isPlaying"].get<bool>() && st["currentTime"].get<double>() == 0.0;
    }, 3s)) << state(*s).dump();
    EXPECT_EQ(s->output().find("falling back to virtual"), std::string::npos) << s->output();
    stop(*s);
}

TEST_F(PlayerAudio, TheFileDeviceReceivesTheTrackAtItsVolumeAndPitch) {
    struct Case {
        int semitones;
        double hz;
    } cases[] = {{0, 440.0}, {6, 622.25}, {-6, 311.13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semitones);
        const fs::path capture = alsa_dir.path() / ("capture" + std::to_string(c.semitones + 10) + ".raw");
        auto s = start(pcm_file(capture, "quiet") + "pcm.quiet { type null }\n", 1.0);
        ASSERT_EQ(send_json(s->port(), "POST", "/api/v1/player/pitch", json{{"semitones", c.semitones}}.dump()).status,
                  200u);
        ASSERT_EQ(control(*s, {{"action", "play"}, {"trackId", track_id(*s)}}).status, 200u);
        ASSERT_TRUE(eventually([&] { return !state(*s)["isPlaying"].get<bool>(); }, 5s));
        control(*s, {{"action", "stop"}});
        // The file device writes its last buffer when the stream closes, which the stop answer
        // does not wait for: the server's end does.
        stop(*s);
        auto written = read_file(capture).value_or("");
        auto source = read_file(s->data_dir() / "audio" / "hymn.wav").value_or("");
        const auto data = source.find("data");
        ASSERT_NE(data, std::string::npos);
        source.erase(0, data + 8);
        EXPECT_NEAR(left_frequency(written), c.hz, c.hz * 0.01);
        if (c.semitones == 0) {
            // Untouched but for the player's volume (0.9 at start).
            ASSERT_EQ(written.size(), source.size());
            const auto* in = reinterpret_cast<const std::int16_t*>(source.data());
            const auto* out = reinterpret_cast<const std::int16_t*>(written.data());
            for (std::size_t i = 0; i < source.size() / 2; ++i)
                ASSERT_EQ(out[i], static_cast<std::int16_t>(std::lrint(in[i] * 0.9f))) << "sample " << i;
        } else {
            // The duration is kept within a block of the shifter (2208 frames at 48 kHz) and a
            // period that the file device may keep back at its close.
            EXPECT_NEAR(static_cast<double>(written.size()), static_cast<double>(source.size()), 2 * 2208.0 * 4);
        }
    }
}

TEST_F(PlayerAudio, APulseSinkPacesPlaybackAndAStalledServerTimesTheOpenOut) {
    PulseDaemon pulse;
    ASSERT_TRUE(pulse.start());
    auto s = start("pcm.!default { type pulse; hint { show on; description \"Hall\" } }\n", 3.0,
                   {{"PULSE_SERVER", pulse.server()}, {"XDG_RUNTIME_DIR", alsa_dir.path().string()}});
    const auto id = track_id(*s);
    ASSERT_EQ(control(*s, {{"action", "play"}, {"trackId", id}}).status, 200u);
    // The null sink takes a moment to start pulling; from then on the track runs in real time.
    ASSERT_TRUE(eventually([&] { return state(*s)["currentTime"].get<double>() > 0.1; }, 5s));
    const double started_at = state(*s)["currentTime"].get<double>();
    std::this_thread::sleep_for(1s);
    const double at = state(*s)["currentTime"].get<double>();
    EXPECT_NEAR(at - started_at, 1.0, 0.3);
    EXPECT_TRUE(state(*s)["isPlaying"].get<bool>());
    // A pitch change goes on in the same stream: the position runs on, nothing restarts.
    ASSERT_EQ(send_json(s->port(), "POST", "/api/v1/player/pitch", R"({"semitones":6})").status, 200u);
    std::this_thread::sleep_for(500ms);
    EXPECT_NEAR(state(*s)["currentTime"].get<double>() - at, 0.5, 0.25);

    control(*s, {{"action", "pause"}});
    const double held = state(*s)["currentTime"].get<double>();
    std::this_thread::sleep_for(300ms);
    EXPECT_NEAR(state(*s)["currentTime"].get<double>(), held, 0.01);
    control(*s, {{"action", "seek"}, {"position", 500}});  // lands 0.1 s before the end
    control(*s, {{"action", "play"}});
    EXPECT_TRUE(eventually([&] { return !state(*s)["isPlaying"].get<bool>(); }, 6s)) << state(*s).dump();
    control(*s, {{"action", "stop"}});
    std::this_thread::sleep_for(500ms);  // the stream closes while the server still answers

    // A sound server that stops answering: the open gives up after 5 s and the clock runs.
    ::kill(pulse.pid(), SIGSTOP);
    auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(control(*s, {{"action", "play"}, {"trackId", id}}).status, 200u);
    const auto waited = std::chrono::steady_clock::now() - began;
    EXPECT_GE(waited, 4900ms);
    EXPECT_LT(waited, 8s);
    EXPECT_TRUE(state(*s)["isPlaying"].get<bool>());
    EXPECT_NE(s->output().find("Audio output device open timed out"), std::string::npos);
    ::kill(pulse.pid(), SIGCONT);
    stop(*s);
}

}  // namespace
}  // namespace orvane::test
