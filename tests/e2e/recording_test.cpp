// Recording against the running server: RECORDING_COMMAND over /ws, the take files and
// "recordings.json", the level reports, the stop guard, start-up and reset lists, capture from a
// PulseAudio input the test runs, and takes that survive the end of the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/pulse_daemon.hpp"
#include "support/wav_reader.hpp"
#include "support/ws_client.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Assembles the report text by hand so tests can compare a whole frame byte for byte: keys stand
// in alphabetical order with no spaces. The levels come in as text because their spelling counts:
// "-96.0" must match as written, while std::to_string of a double would give "-96.000000".
std::string telemetry(bool recording, int elapsed, const char* peak, const char* rms, const char* wave) {
    return std::string(R"({"payload":{"elapsedSeconds":)") + std::to_string(elapsed) +
           R"(,"isRecording":)" + (recording ? "true" : "false") + R"(,"peakDb":)" + peak + R"(,"rmsDb":)" + rms +
           R"(,"waveformSample":)" + wave + R"(},"type":"RECORDING_TELEMETRY"})";
}
const std::string kStartedReport = telemetry(true, 0, "-12.0", "-18.0", "0.25");
const std::string kStoppedReport = telemetry(false, 0, "-96.0", "-96.0", "0.0");

// The next text frame that passes the test, or none within the time.
std::optional<std::string> read_until(WsClient& ws, const std::function<bool(const std::string&)>& test,
                                      std::chrono::milliseconds limit = 5s) {
    // One deadline covers the whole call, however many frames arrive: with a limit of 5 s, a frame
    // that fails the test after 2 s leaves 3 s for the rest.
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Checked before each read, so a steady flow of frames that fail the test still ends. The
        // cast drops fractions, so less than one millisecond left counts as none.
        if (left <= 0ms) return std::nullopt;
        auto f = ws.read(left);
        // A timeout and a closed socket both end the wait here; the caller can't tell them apart
        // from the empty result.
        if (f.kind != WsFrame::Kind::Text) return std::nullopt;
        if (test(f.text)) return f.text;
    }
}

// Parsing runs without exceptions, so malformed text gives a value that is no object and falls out
// as an empty result. A report without "payload" would give a JSON null, not an empty optional.
std::optional<json> payload_of(const std::string& text) {
    auto j = json::parse(text, nullptr, false);
    if (!j.is_object() || j.value("type", "") != "RECORDING_TELEMETRY") return std::nullopt;
    return j["payload"];
}

// Reads frames until a level report that passes the test.
std::optional<json> report_where(WsClient& ws, const std::function<bool(const json&)>& test,
                                 std::chrono::milliseconds limit = 5s) {
    // Every frame read on the way is consumed, other message types and failing reports included.
    // The next call on the same socket therefore starts after the frame found here.
    auto text = read_until(ws, [&](const std::string& t) {
        auto p = payload_of(t);
        return p && test(*p);
    }, limit);
    if (!text) return std::nullopt;
    return payload_of(*text);
}

// The type and action are set after copying the extra fields, so these can't override them. The
// action goes out in the caller's spelling, which the tests use to send mixed case.
std::string command(const std::string& action, const json& extra = json::object()) {
    json j = extra;
    j["type"] = "RECORDING_COMMAND";
    j["action"] = action;
    return j.dump();
}

// A file that doesn't exist yet gives JSON null, whose size is 0, so callers can poll for a count
// from the start. Unparsable content gives a discarded value instead of throwing.
json recordings(const fs::path& data_dir) {
    auto text = read_file(data_dir / "recordings.json");
    return text ? json::parse(*text, nullptr, false) : json();
}


// An ALSA configuration for the server: empty by default (no input at all).
class RecordingServer : public ::testing::Test {
protected:
    // A test that needs an input must set alsa_config before calling this, since the file is
    // written here, ahead of the process start.
    std::unique_ptr<ServerProcess> start_server(Env env, const fs::path& data_dir = {}) {
        write_file(alsa_dir.path() / "asound.conf", alsa_config);
        // alsa-lib reads this file in place of its default configuration, which keeps the inputs
        // of the machine running the tests out of the results.
        env["ALSA_CONFIG_PATH"] = (alsa_dir.path() / "asound.conf").string();
        env["ORVANE_SUPERVISED"] = "1";
        // Passing a folder lets several server processes in a row work on the same files, as the
        // restart tests need; the caller's TempDir must outlive them.
        auto s = data_dir.empty() ? std::make_unique<ServerProcess>(env) : std::make_unique<ServerProcess>(env, data_dir);
        // EXPECT is used because the ASSERT macros can't return from a function with a return
        // value. A failed start is reported here, and the test still goes on.
        EXPECT_TRUE(s->start()) << s->output();
        return s;
    }
    std::unique_ptr<WsClient> open(std::uint16_t port, const std::string& query = "") {
        auto c = std::make_unique<WsClient>();
        EXPECT_TRUE(c->connect(port, "/ws" + query));
        // Reading up to the state message shows that the server has accepted the socket before any
        // command is sent on it.
        EXPECT_TRUE(c->read_type("STATE_UPDATE"));
        return c;
    }
    // Despite the name there is no filter on the extension, so a stray file in the folder also
    // fails a comparison. A missing folder gives an empty list, and sorting is needed because
    // directory order is unspecified.
    static std::vector<std::string> wav_files(const fs::path& dir) {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // A fixture member, so the configuration folder outlives the servers, which are locals of the
    // test bodies.
    TempDir alsa_dir;
    std::string alsa_config;
};

TEST_F(RecordingServer, CommandsOverTheSocketRecordSplitAndStopTakes) {
    auto server = start_server({{"ORVANE_TEST_ENDPOINTS", "1"}});
    const auto rec_dir = server->data_dir() / "recordings";
    auto op = open(server->port(), "?token=" + kOperatorToken);
    auto admin = open(server->port());
    auto display = open(server->port(), "?token=" + kDisplayToken);

    // A display may not record.
    display->send(command("START"));
    // Waiting for the refusal settles the display's command before the operator sends anything.
    // Separate sockets have no order between them otherwise.
    auto refusal = display->read_type("ERROR");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal,
              R"({"error":"forbidden_role","message":"Displays cannot issue control commands","type":"ERROR"})");

    // Actions that are none of the five do nothing.
    for (const json& action : {json(" start"), json(5), json("PAUSE"), json("")}) {
        // Built by hand because command() takes only a string action. The cases cover a leading
        // space (not trimmed), a number, an unknown word and an empty string.
        json j{{"type", "RECORDING_COMMAND"}, {"action", action}};
        op->send(j.dump());
    }
    op->send(R"({"type":"RECORDING_COMMAND"})");

    op->send(command("start"));
    // Each socket receives its own copy of the reports, so each one is read separately and must
    // show the same two.
    for (auto* ws : {op.get(), admin.get(), display.get()}) {
        auto first = read_until(*ws, [](const std::string& t) { return payload_of(t).has_value(); });
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, kStartedReport);  // the junk before it started nothing
        auto tone = read_until(*ws, [](const std::string& t) { return t.find("\"peakDb\":-9.1") != std::string::npos; });
        ASSERT_TRUE(tone);
        // The three levels describe one sine: -9.1 dB is an amplitude of 10^(-9.1/20), about 0.35,
        // and the RMS of a sine lies about 3 dB lower, at -12.1. Elapsed 0 also requires the tone
        // within the first second.
        EXPECT_EQ(*tone, telemetry(true, 0, "-9.1", "-12.1", "0.35"));
    }
    EXPECT_EQ(wav_files(rec_dir), std::vector<std::string>{"2025-02-26-New Recording.wav"});

    // While a take runs, the server neither stops nor restarts, and a second start changes nothing.
    EXPECT_EQ(send_json(server->port(), "POST", "/api/v1/server/stop", "").body, R"({"error":"recording_in_progress"})");
    EXPECT_EQ(send_json(server->port(), "POST", "/api/v1/server/restart", "").status, 409u);
    // The other name matters: had this opened a take, a file with that name would show up in the
    // folder listing after the split.
    op->send(command("START", {{"trackName", "Другое"}}));
    // Lets the first take reach one full second, which the duration check after the split depends
    // on.
    ASSERT_TRUE(report_where(*admin, [](const json& p) { return p["elapsedSeconds"] == 1; }));

    // Mixed case is accepted in the action, and a name that isn't a string falls back to the
    // default "Next Track".
    op->send(command("sPlIt_TrAcK", {{"trackName", 7}}));
    ASSERT_TRUE(eventually([&] { return recordings(server->data_dir()).size() == 3; }));
    auto after_split = recordings(server->data_dir());
    // The demo take of test mode, the closed take, and the new take's provisional entry.
    EXPECT_EQ(after_split[0]["id"], "rec-01");
    EXPECT_EQ(after_split[1]["fullName"], "2025-02-26-New Recording.wav");
    EXPECT_EQ(after_split[1]["name"], "New Recording");
    EXPECT_GE(after_split[1]["duration"].get<double>(), 1.0);
    EXPECT_EQ(after_split[2]["fullName"], "2025-02-26-Next Track.wav");
    // A running take is listed with a placeholder duration of 120.0. The wait after STOP relies on
    // this number to see when the final entry has replaced it.
    EXPECT_EQ(after_split[2]["duration"], 120.0);
    EXPECT_EQ(wav_files(rec_dir),
              (std::vector<std::string>{"2025-02-26-New Recording.wav", "2025-02-26-Next Track.wav"}));
    // The new take's clock starts again at 0 once its file is open.
    ASSERT_TRUE(report_where(*op, [](const json& p) { return p["elapsedSeconds"] == 0 && p["peakDb"] == -9.1; }));

    op->send(command("StOp"));
    // Reports from before the stop may still be queued on this socket; the filter passes over
    // them.
    auto stopped = report_where(*admin, [](const json& p) { return p["isRecording"] == false; });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->at("peakDb"), -96.0);
    // The count can't show completion, because it is 3 both before and after the stop. Only the
    // change of duration does.
    ASSERT_TRUE(eventually([&] { return recordings(server->data_dir())[2]["duration"] != 120.0; }));
    auto list = recordings(server->data_dir());
    ASSERT_EQ(list.size(), 3u);  // the final entry took the provisional one's place
    EXPECT_EQ(list[2]["id"], after_split[2]["id"]);
    // The demo take at index 0 is left out; only the two takes recorded here are checked against
    // their files.
    for (const auto& entry : {list[1], list[2]}) {
        auto wav = read_wav(rec_dir / entry["fullName"].get<std::string>());
        ASSERT_TRUE(wav) << entry;
        EXPECT_EQ(wav->format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(wav->channels, 2);
        EXPECT_EQ(wav->rate, 44100);
        // The listed duration must be the file's real length, not a clock reading: 66150 frames at
        // 44100 per second would have to be listed as 1.5.
        EXPECT_DOUBLE_EQ(entry["duration"].get<double>(), wav->seconds());
        EXPECT_EQ(entry["outPoint"], entry["duration"]);
        EXPECT_EQ(entry["serviceDate"], "2025-02-26");
    }
    EXPECT_FALSE(fs::exists(server->data_dir() / "recording_journal.json"));

    // Control characters in a name become "_"; a taken name is numbered.
    op->send(command("START", {{"trackName", "Вечер\x01\x7f"}, {"serviceDate", "2025-03-01"}}));
    // This socket has last seen a stopped report, so a recording one now belongs to the new take.
    // Waiting for it keeps STOP from being sent before the start has shown.
    ASSERT_TRUE(report_where(*admin, [](const json& p) { return p["isRecording"] == true; }));
    op->send(command("STOP"));
    ASSERT_TRUE(report_where(*admin, [](const json& p) { return p["isRecording"] == false; }));
    op->send(command("START", {{"trackName", "Вечер\x01\x7f"}, {"serviceDate", "2025-03-01"}}));
    ASSERT_TRUE(report_where(*admin, [](const json& p) { return p["isRecording"] == true; }));
    op->send(command("STOP"));
    // Three entries from before plus the two takes of the same name and date.
    ASSERT_TRUE(eventually([&] { return recordings(server->data_dir()).size() == 5; }));
    // Each control character turns into its own underscore, so \x01 and \x7f give two. The second
    // take finds that name in use and gets "-2" before the extension.
    EXPECT_EQ(recordings(server->data_dir())[3]["fullName"], "2025-03-01-Вечер__.wav");
    EXPECT_EQ(recordings(server->data_dir())[4]["fullName"], "2025-03-01-Вечер__-2.wav");

    // A stop with nothing recording is answered by nobody but the stopped report.
    while (op->read(300ms).kind == WsFrame::Kind::Text) {
    }
    // The loop above has emptied the socket up to a 300 ms gap, so the next report read is the
    // answer to this command.
    op->send(command("stop"));
    auto report = read_until(*op, [](const std::string& t) { return payload_of(t).has_value(); });
    EXPECT_EQ(report, kStoppedReport);
    EXPECT_EQ(send_json(server->port(), "POST", "/api/v1/server/stop", "").status, 202u);
    EXPECT_EQ(server->wait_exit(), 0);
}

TEST_F(RecordingServer, MonitoringMetersWithoutWriting) {
    auto server = start_server({});
    auto ws = open(server->port());
    // The numeric deviceId doesn't prevent monitoring; with no ALSA input configured the levels
    // are those of silence.
    ws->send(command("monitor_start", {{"deviceId", 3}}));
    int reports = 0;
    for (; reports < 3; ++reports) {
        auto r = report_where(*ws, [](const json&) { return true; });
        ASSERT_TRUE(r);
        // Reports flow while isRecording stays false and the clock stays at 0, which sets
        // monitoring apart from a take.
        EXPECT_EQ(r->dump(), R"({"elapsedSeconds":0,"isRecording":false,"peakDb":-96.0,"rmsDb":-96.0,"waveformSample":0.0})");
    }
    ws->send(command("Monitor_Stop"));
    // The last reports drain; then the socket stays quiet.
    std::this_thread::sleep_for(150ms);
    while (ws->read(50ms).kind == WsFrame::Kind::Text) {
    }
    EXPECT_EQ(ws->read(300ms).kind, WsFrame::Kind::Timeout);
    // The folder may exist but must then be empty. The existence test comes first because is_empty
    // throws on a missing path.
    EXPECT_FALSE(fs::exists(server->data_dir() / "recordings") &&
                 !fs::is_empty(server->data_dir() / "recordings"));
    stop(*server);
}

TEST_F(RecordingServer, OutsideTestModeAMissingInputRecordsSilence) {
    auto server = start_server({});
    auto ws = open(server->port());
    ws->send(command("START", {{"trackName", "Тишина"}}));
    EXPECT_EQ(read_until(*ws, [](const std::string& t) { return payload_of(t).has_value(); }), kStartedReport);
    auto level = report_where(*ws, [](const json& p) { return p["elapsedSeconds"] == 0 && p["peakDb"] != -12.0; });
    ASSERT_TRUE(level);
    EXPECT_EQ(level->dump(), R"({"elapsedSeconds":0,"isRecording":true,"peakDb":-96.0,"rmsDb":-96.0,"waveformSample":0.0})");
    // Gives the take time to collect samples, so the file checked below isn't empty.
    std::this_thread::sleep_for(300ms);
    ws->send(command("STOP"));
    ASSERT_TRUE(eventually([&] { return recordings(server->data_dir()).size() == 1; }));
    auto wav = read_wav(server->data_dir() / "recordings" / "2025-02-26-Тишина.wav");
    ASSERT_TRUE(wav);
    // Needed beside the next check: all_of is true for an empty range, so a file without samples
    // would pass as silence.
    EXPECT_FALSE(wav->samples.empty());
    EXPECT_TRUE(std::all_of(wav->samples.begin(), wav->samples.end(), [](short s) { return s == 0; }));
    stop(*server);
}

TEST_F(RecordingServer, ARefusedStartIsNotShownAsRecording) {
    TempDir data;
    // A plain file at this path blocks the creation of the folder even for root, which permission
    // bits would not.
    write_file(data.path() / "recordings", "a file where the folder should be");
    auto server = start_server({}, data.path());
    auto ws = open(server->port());
    ws->send(command("START"));
    EXPECT_EQ(read_until(*ws, [](const std::string& t) { return payload_of(t).has_value(); }), kStoppedReport);
    EXPECT_EQ(ws->read(300ms).kind, WsFrame::Kind::Timeout);
    EXPECT_FALSE(fs::exists(data.path() / "recordings.json"));
    // Accepted with 202, where a running take gets 409: the failed start has left no take behind
    // that blocks the stop.
    EXPECT_EQ(send_json(server->port(), "POST", "/api/v1/server/stop", "").status, 202u);
    EXPECT_EQ(server->wait_exit(), 0);
}

TEST_F(RecordingServer, StartUpAndResetLists) {
    {
        // The inner scope ends this server's object before the next part starts its own.
        auto off = start_server({});
        EXPECT_FALSE(fs::exists(off->data_dir() / "recordings.json"));
        stop(*off);
    }
    TempDir data;
    {
        auto on = start_server({{"ORVANE_TEST_ENDPOINTS", "1"}}, data.path());
        auto list = recordings(data.path());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]["id"], "rec-01");
        EXPECT_EQ(list[0]["audioUrl"], "/api/v1/recording/tracks/rec-01/stream");
        // This row is an array, while the entries the server writes are objects with an "id". The
        // difference shows later whether the list was rewritten.
        write_file(data.path() / "recordings.json", R"([["rec-9","2025-01-01","n","n.wav",1,0,1,false,null,[0.5]]])");
        auto reset = send_json(on->port(), "POST", "/api/v1/test/reset", "");
        EXPECT_EQ(reset.status, 200u);
        EXPECT_EQ(recordings(data.path())[0]["id"], "rec-01");
        // Put back after the reset and just before the stop, so neither shutdown nor the following
        // starts may replace it.
        write_file(data.path() / "recordings.json", R"([["rec-9","2025-01-01","n","n.wav",1,0,1,false,null,[0.5]]])");
        stop(*on);
    }
    // Both modes must leave the stored list alone: the demo take is only put in where no list
    // exists, even in test mode.
    for (const char* mode : {"1", "0"}) {
        auto again = start_server({{"ORVANE_TEST_ENDPOINTS", mode}}, data.path());
        auto list = recordings(data.path());
        ASSERT_EQ(list.size(), 1u) << mode;
        EXPECT_EQ(list[0][0], "rec-9") << "the stored list is not rewritten at start-up";
        stop(*again);
    }
}

// The journal's one entry: the take being written.
std::optional<json> journal_entry(const fs::path& data_dir) {
    auto text = read_file(data_dir / "recording_journal.json");
    if (!text) return std::nullopt;
    auto j = json::parse(*text, nullptr, false);
    // A journal without "takes" reads as null with size 0, so it ends here as well.
    if (!j.is_object() || j["takes"].size() != 1) return std::nullopt;
    return j["takes"][0];
}

TEST_F(RecordingServer, AKilledServerLosesAtMostTheLastSecond) {
    TempDir data;
    auto server = start_server({{"ORVANE_TEST_ENDPOINTS", "1"}}, data.path());
    auto ws = open(server->port());
    ws->send(command("START", {{"trackName", "Проповедь"}}));
    ASSERT_TRUE(report_where(*ws, [](const json& p) { return p["isRecording"] == true; }));
    // The clock starts after the recording report has arrived, so the time measured doesn't
    // include the wait for the take to open.
    auto started = std::chrono::steady_clock::now();
    // Read while the server still runs, since the id and path are needed after the kill to find
    // the recovered take.
    auto entry = journal_entry(data.path());
    ASSERT_TRUE(entry);
    ASSERT_TRUE(report_where(*ws, [](const json& p) { return p["elapsedSeconds"] == 2; }));
    auto recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // SIGKILL can't be caught, so no shutdown code runs and the take is left as last written to
    // disk.
    server->signal(SIGKILL);
    server->wait_exit();
    ws.reset();

    auto again = start_server({{"ORVANE_TEST_ENDPOINTS", "1"}}, data.path());
    json take;
    // Recovery may finish after start-up, hence the polling. The search goes by the journal's id,
    // not by position in the list.
    ASSERT_TRUE(eventually([&] {
        for (const auto& t : recordings(data.path()))
            if (t["id"] == (*entry)["id"]) return take = t, true;
        return false;
    })) << again->output();
    EXPECT_EQ(take["fullName"], "2025-02-26-Проповедь.wav");
    auto wav = read_wav((*entry)["path"].get<std::string>());
    ASSERT_TRUE(wav) << "the header is valid again";
    double seconds = wav->seconds();
    EXPECT_DOUBLE_EQ(take["duration"].get<double>(), seconds);
    // With the kill about 2.0 s after the start report, at least about 1.0 s must be readable.
    EXPECT_GE(seconds, recorded - 1.0);
    EXPECT_GE(take["peaks"].size(), 3u);
    // Polled on its own, because the entry can appear in the list before the journal is removed.
    ASSERT_TRUE(eventually([&] { return !fs::exists(data.path() / "recording_journal.json"); }));
    stop(*again);

    // Listed once: a later start finds nothing more to recover.
    auto third = start_server({{"ORVANE_TEST_ENDPOINTS", "1"}}, data.path());
    EXPECT_EQ(recordings(data.path()).size(), 2u);  // the demo take and this one
    stop(*third);
}

TEST_F(RecordingServer, SigtermEndsTheTakeAsStopDoes) {
    auto server = start_server({{"ORVANE_TEST_ENDPOINTS", "1"}});
    auto ws = open(server->port());
    ws->send(command("START"));
    ASSERT_TRUE(report_where(*ws, [](const json& p) { return p["elapsedSeconds"] == 1; }));
    server->signal(SIGTERM);
    // Once the process has ended its files no longer change, so the checks below need no polling.
    EXPECT_EQ(server->wait_exit(), 0) << server->output();
    auto list = recordings(server->data_dir());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["fullName"], "2025-02-26-New Recording.wav");
    auto wav = read_wav(server->data_dir() / "recordings" / "2025-02-26-New Recording.wav");
    ASSERT_TRUE(wav);
    EXPECT_DOUBLE_EQ(list[1]["duration"].get<double>(), wav->seconds());
    EXPECT_GE(list[1]["duration"].get<double>(), 1.0);
    EXPECT_FALSE(fs::exists(server->data_dir() / "recording_journal.json"));
}

// Plays half-second tones until a level report shows one, for at most ten seconds.
bool hear_tone(PulseDaemon& pulse, WsClient& ws) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 10s) {
        pulse.play_tone(0.5);
        // The threshold lies just under the tone: a peak of 16384 out of 32768 is 0.5, about -6.0
        // dB, while silence reads -96. Each round waits at most 1 s for a report before the next
        // tone.
        if (report_where(ws, [](const json& p) { return p["peakDb"].get<double>() > -7.0; }, 1s)) return true;
    }
    return false;
}

TEST_F(RecordingServer, RecordsFromThePulseInputAndSurvivesItsLoss) {
    PulseDaemon pulse;
    ASSERT_TRUE(pulse.start());
    // Must come before start_server, which writes this text to the configuration file.
    alsa_config = PulseDaemon::alsa_config();
    auto server = start_server({{"PULSE_SERVER", pulse.server()}});
    auto ws = open(server->port());
    ws->send(command("START", {{"deviceId", "input-device-1"}}));
    ASSERT_TRUE(report_where(*ws, [](const json& p) { return p["isRecording"] == true; }));
    // The capture may open a moment after the start report: play until the levels show the tone.
    ASSERT_TRUE(hear_tone(pulse, *ws)) << "the tone reaches the level reports";

    // The input goes away mid-take: silence, reported at -96 dB; the take goes on.
    pulse.end();
    ASSERT_TRUE(report_where(*ws, [](const json& p) { return p["isRecording"] == true && p["peakDb"] == -96.0; }, 6s));
    // The server keeps the PULSE_SERVER value it was started with, so capture can only resume if
    // the daemon answers at the same address again.
    ASSERT_TRUE(pulse.start());
    EXPECT_TRUE(hear_tone(pulse, *ws)) << "capture resumes when the input returns";
    ws->send(command("STOP"));
    // A single entry shows that the loss of the input neither ended nor split the take.
    ASSERT_TRUE(eventually([&] { return recordings(server->data_dir()).size() == 1; }));
    auto take = recordings(server->data_dir())[0];
    auto wav = read_wav(server->data_dir() / "recordings" / take["fullName"].get<std::string>());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 48000);
    // 16384 is half of 16-bit full scale; the margin of 600 accepts peaks from 15784 to 16984.
    EXPECT_NEAR(wav->peak(), 16384, 600) << "the tone is in the take";
    EXPECT_DOUBLE_EQ(take["duration"].get<double>(), wav->seconds());
    stop(*server);
}

}  // namespace
}  // namespace orvane::test
