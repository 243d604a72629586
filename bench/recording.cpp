// Recording: audio lost when the server is killed mid-take (SIGKILL at random instants 1-20 s
// into a take, then a restart that recovers it); time to the first HTTP answer while a
// 60-minute take is being recovered; CPU time and resident memory per minute recorded at
// 48 kHz stereo from a PulseAudio input.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "bench_support.hpp"
#include "support/http_client.hpp"
#include "support/pulse_daemon.hpp"
#include "support/server_process.hpp"
#include "support/ws_client.hpp"

using namespace orvane;
using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr int kKillRounds = 10;

using Env = std::map<std::string, std::string>;

std::string alsa_file(const fs::path& dir, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on its way to no
    // buffer of ours when a server gets the path.
    std::ofstream(dir / "asound.conf") << text;
    return (dir / "asound.conf").string();
}

json recordings(const fs::path& data_dir) {
    // A file not there yet counts as an empty list. Malformed text gives a discarded value instead
    // of an exception, which take_with_id() turns into "not found", so a polling caller simply
    // tries again.
    std::ifstream in(data_dir / "recordings.json");
    if (!in) return json::array();
    return json::parse(in, nullptr, false);
}

std::optional<json> take_with_id(const fs::path& data_dir, const std::string& id) {
    auto list = recordings(data_dir);
    if (!list.is_array()) return std::nullopt;
    for (const auto& t : list)
        if (t.value("id", "") == id) return t;
    return std::nullopt;
}

bool recording_started(test::WsClient& ws) {
    // Other messages may come before the one awaited, so up to 50 frames are read, each with a 2 s
    // limit; a result that is not text ends the wait. The search expects JSON without a space
    // after the colon.
    for (int i = 0; i < 50; ++i) {
        auto f = ws.read(2s);
        if (f.kind != test::WsFrame::Kind::Text) return false;
        if (f.text.find("\"isRecording\":true") != std::string::npos) return true;
    }
    return false;
}

std::string journal_id(const fs::path& data_dir) {
    std::ifstream in(data_dir / "recording_journal.json");
    auto j = json::parse(in, nullptr, false);
    // An absent or malformed journal is no object and gives an empty id. If "takes" is missing,
    // operator[] adds a null, which counts as empty, so the index below is reached only with an
    // entry present.
    if (!j.is_object() || j["takes"].empty()) return {};
    return j["takes"][0].value("id", "");
}

using bench::cpu_seconds;

void killed_takes(const fs::path& alsa) {
    std::mt19937 rng(std::random_device{}());
    std::uniform_real_distribution<double> instant(1.0, 20.0);
    std::vector<double> lost;
    for (int round = 0; round < kKillRounds; ++round) {
        // A new directory each round, so takes of earlier rounds cannot be found by mistake.
        test::TempDir data;
        Env env{{"ORVANE_TEST_ENDPOINTS", "1"}, {"ALSA_CONFIG_PATH", alsa.string()}};
        test::ServerProcess server(env, data.path());
        if (!server.start()) return;
        test::WsClient ws;
        if (!ws.connect(server.port(), "/ws")) return;
        ws.send(R"({"type":"RECORDING_COMMAND","action":"START"})");
        if (!recording_started(ws)) return;
        // Counted from the moment the server's message is seen, which can be a little after the
        // take began.
        auto started = bench::Clock::now();
        // Read while the take is running; after the restart this id is how the recovered take is
        // recognised.
        auto id = journal_id(data.path());
        std::this_thread::sleep_for(std::chrono::duration<double>(instant(rng)));
        // Measured instead of using the drawn delay, since reading the journal and oversleeping
        // also add recorded time.
        double recorded = std::chrono::duration<double>(bench::Clock::now() - started).count();
        // SIGKILL cannot be caught, so the server gets no chance to complete the file or the list.
        // The wait ensures it is gone before another one opens the same directory.
        server.signal(SIGKILL);
        server.wait_exit();

        test::ServerProcess again(env, data.path());
        if (!again.start()) return;
        std::optional<json> take;
        // Up to 500 tries 10 ms apart, so about 5 s for the recovery to appear in the list.
        for (int i = 0; i < 500 && !take; ++i) {
            take = take_with_id(data.path(), id);
            if (!take) std::this_thread::sleep_for(10ms);
        }
        if (!take) {
            std::printf("round %d: take %s was not recovered\n", round, id.c_str());
            continue;
        }
        // 12.40 s recorded and 12.15 s recovered is 0.25 s lost. A take that began before its
        // message arrived can come out longer than measured, and the max turns that into 0.
        lost.push_back(std::max(0.0, recorded - (*take)["duration"].get<double>()));
        again.signal(SIGINT);
        again.wait_exit();
    }
    if (lost.empty()) return;
    std::sort(lost.begin(), lost.end());
    // Only recovered takes are in the list, so n can be below the number of rounds. For an even n
    // the upper of the two middle values is printed: index 5 of 10.
    std::printf("%-44s n=%zu  median=%.3f s  max=%.3f s  (goal <= 1 s)\n", "audio lost to SIGKILL", lost.size(),
                lost[lost.size() / 2], lost.back());
}

// A take file as a killed recorder leaves it: audio on the disk, header sizes far behind.
void write_unfinished_take(const fs::path& path, int minutes) {
    const std::uint32_t rate = 48000;
    // Four bytes per frame: two channels of 16 bits. Sixty minutes give 60 * 60 * 48,000 * 4 =
    // 691,200,000 bytes.
    const std::uint64_t data = static_cast<std::uint64_t>(minutes) * 60 * rate * 4;
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // 36 is the RIFF size of a 44-byte header with no audio after it, and the data size below is 0
    // to match. A reader that trusts the header finds no sound, although an hour of it follows.
    put32(36);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(2);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(16);
    out.write("data", 4);
    put32(0);
    // One second of a 440 Hz tone, the same in both channels. It holds whole cycles, so repeating
    // it leaves no jump at the joins; 60 minutes take 3,600 writes of 192,000 bytes.
    std::vector<std::int16_t> second(rate * 2);
    for (std::uint32_t i = 0; i < rate; ++i)
        second[2 * i] = second[2 * i + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    for (std::uint64_t written = 0; written < data; written += second.size() * 2)
        out.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size() * 2));
}

void recovery_start_up(const fs::path& alsa) {
    test::TempDir data;
    fs::create_directories(data.path() / "recordings");
    auto path = data.path() / "recordings" / "2025-02-26-Служение.wav";
    write_unfinished_take(path, 60);
    // The extra braces make "takes" an array holding one object. Without them the pairs themselves
    // would become the object and there would be no array.
    json journal{{"takes",
                  {{{"id", "rec-long"}, {"name", "Служение"}, {"serviceDate", "2025-02-26"},
                    {"fileName", path.filename().string()}, {"path", path.string()}, {"sampleRate", 48000}}}}};
    std::ofstream(data.path() / "recording_journal.json") << journal.dump();
    // Cold caches are out of reach without root tricks; the file was just written and is warm.
    test::ServerProcess server(Env{{"ALSA_CONFIG_PATH", alsa.string()}}, data.path());
    // Started before the launch, so both figures below include the server's own start-up.
    auto t0 = bench::Clock::now();
    if (!server.start()) return;
    auto reply = test::get(server.port(), "/api/v1/info");
    double first_answer = bench::ms_since(t0);
    std::optional<json> take;
    // Polls every 5 ms, which is also about how exact the figure is, and gives up 60 s after the
    // launch.
    while (!take && bench::ms_since(t0) < 60000) {
        take = take_with_id(data.path(), "rec-long");
        if (!take) std::this_thread::sleep_for(5ms);
    }
    double recovered = bench::ms_since(t0);
    std::printf("%-44s %.1f ms (status %u; goal < 150 ms)\n", "first HTTP answer, 60-min take recovering",
                first_answer, reply.status);
    if (take)
        std::printf("%-44s %.1f ms, %.1f s of audio, %zu peaks\n", "60-min take listed after", recovered,
                    (*take)["duration"].get<double>(), (*take)["peaks"].size());
    server.signal(SIGINT);
    server.wait_exit();
}

void cost_per_minute() {
    // Declared before the server and so destroyed after it: the audio source outlives the process
    // recording from it on each way out.
    test::PulseDaemon pulse;
    if (!pulse.start()) {
        std::printf("%-44s skipped: no PulseAudio daemon\n", "recording cost at 48 kHz");
        return;
    }
    test::TempDir own;
    auto alsa = alsa_file(own.path(), test::PulseDaemon::alsa_config());
    test::TempDir data;
    test::ServerProcess server(Env{{"ALSA_CONFIG_PATH", alsa}, {"PULSE_SERVER", pulse.server()}}, data.path());
    if (!server.start()) return;
    test::WsClient ws;
    if (!ws.connect(server.port(), "/ws")) return;
    ws.send(R"({"type":"RECORDING_COMMAND","action":"START"})");
    if (!recording_started(ws)) return;
    // Leaves the work of starting the take out of the CPU and memory figures.
    std::this_thread::sleep_for(2s);
    // The counter is cumulative, so the cost is the difference between two readings.
    double cpu0 = cpu_seconds(server.pid());
    auto t0 = bench::Clock::now();
    // Resident memory every half minute; growth is taken after the first sample, once the
    // allocator has settled.
    std::vector<long> rss{bench::rss_kib(server.pid())};
    constexpr int kSamples = 4;
    // Each deadline counts from t0, not from the sample before, so delays don't add up: samples
    // fall at about 30, 60, 90 and 120 s.
    for (int i = 1; i <= kSamples; ++i) {
        while (bench::Clock::now() - t0 < i * 30s) ws.read(200ms);  // keep the socket drained
        rss.push_back(bench::rss_kib(server.pid()));
    }
    double minutes = std::chrono::duration<double>(bench::Clock::now() - t0).count() / 60.0;
    // Read before STOP is sent, so completing the take is not charged to recording.
    double cpu = cpu_seconds(server.pid()) - cpu0;
    // Growth is taken from rss[1] to the last sample, three of the four intervals: 1.5 of 2
    // minutes. A rise of 1,536 KiB is then 1.0 MiB per minute.
    double settled_minutes = minutes * (kSamples - 1) / kSamples;
    ws.send(R"({"type":"RECORDING_COMMAND","action":"STOP"})");
    std::printf("%-44s %.2f s CPU per minute recorded\n", "recording at 48 kHz stereo", cpu / minutes);
    std::printf("%-44s %.1f MiB after 2 min, %+.3f MiB per minute after the first 30 s\n",
                "resident memory while recording", rss.back() / 1024.0, (rss.back() - rss[1]) / 1024.0 / settled_minutes);
    server.signal(SIGINT);
    server.wait_exit();
}

}  // namespace

// With arguments, only the parts named: "recovery", "cost", "kill".
int main(int argc, char** argv) {
    auto wanted = [&](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]) == part) return true;
        return false;
    };
    // Lives until main returns, because the servers of the parts below are pointed at the file
    // inside it.
    test::TempDir alsa_dir;
    // An empty configuration for the two parts that need no PulseAudio input; cost_per_minute()
    // writes its own.
    fs::path empty = alsa_file(alsa_dir.path(), "");
    if (wanted("recovery")) recovery_start_up(empty);
    if (wanted("cost")) cost_per_minute();
    if (wanted("kill")) killed_takes(empty);
    return 0;
}
