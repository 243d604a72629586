// The take files through the running server: the list and the devices, trimming, streaming and
// downloading, renaming and deleting takes, and the ZIP export of a service, with the fixtures
// (sine WAV files and "recordings.json") written into the data directory before start-up.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "support/e2e_calls.hpp"
#include "support/http_client.hpp"
#include "support/sine_wav.hpp"
#include "support/zip_reader.hpp"

namespace orvane::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

// The tests put WAV files and a take list into a temporary data directory, start the server on it
// and compare its HTTP answers with the files on disk. The fixture's start() writes the recordings
// and the list and then calls launch(), so a test's extra files are mostly written before start().
// Takes keep a stored file name in "recordings.json", while the list endpoint shows it with an
// .mp3 ending; tests therefore read both the API and the saved file. The helpers above the fixture
// check header order, checksums, archives and audio frames independently of the server.
constexpr int kRate = 44100;
const std::string kDate = "2026-12-27";
const std::string kSermon = "2026-12-27-Проповедь.wav";  // 16-bit, 2 s
const std::string kChoir = "2026-12-27-Хор.wav";         // 24-bit, 2 s
const std::string kFloat = "2026-12-20-Float.wav";       // float, 2 s
// Two different refusals share this text: "invalid_range" with status 400 and "trim_failed" with
// status 422.
const std::string kBadRange = "Конец обрезки должен быть позже начала";

// One entry of "recordings.json". Nothing here looks at the disk, so a test can list a take whose
// file is missing, empty or not audio. The duration and out point of 2.0 match the default sine
// files.
json take(const std::string& id, const std::string& date, const std::string& name, const std::string& full_name,
          bool trimmed = false) {
    return json{{"id", id},           {"serviceDate", date}, {"name", name},       {"fullName", full_name},
                {"duration", 2.0},    {"inPoint", 0.0},      {"outPoint", 2.0},    {"isTrimmed", trimmed},
                {"peaks", {0.1, 0.5, 0.2}}};
}

std::vector<std::string> header_names(const Reply& r) {
    std::vector<std::string> out;
    for (const auto& [k, v] : r.headers) out.push_back(k);
    return out;
}

// The positions of the named headers in the reply, in the order asked.
std::vector<std::size_t> positions(const Reply& r, const std::vector<std::string>& names) {
    std::vector<std::size_t> out;
    auto all = header_names(r);
    for (const auto& n : names) {
        std::size_t i = 0;
        while (i < all.size() && strcasecmp(all[i].c_str(), n.c_str()) != 0) ++i;
        out.push_back(i);
    }
    return out;
}

// Strictly ascending: {1, 3, 4} passes and {2, 2} does not. An empty list passes.
bool ascending(const std::vector<std::size_t>& p) {
    for (std::size_t i = 1; i < p.size(); ++i)
        if (!(p[i - 1] < p[i])) return false;
    return p.empty() || p.back() != std::string::npos;
}

// Counted from 0, so empty data gives 0, the value the export test expects for its empty file.
std::uint32_t zlib_crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// python3's zipfile over the archive: its names, one a line, after testzip found every CRC right.
std::optional<std::string> python_zip_names(const fs::path& archive) {
    // The path is handed to the shell in single quotes and must not contain one itself.
    std::string cmd = "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                      "assert z.testzip() is None; print('\\n'.join(z.namelist()))\" '" +
                      archive.string() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    while (auto n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose() waits for python3 to end. A failed assert or an unreadable archive makes it exit
    // with a status other than 0, which becomes nullopt here, so an empty string can only mean an
    // archive without names.
    int status = ::pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// Peak resident memory of a process in KiB (VmHWM), 0 when unreadable.
long vm_hwm_kib(pid_t pid) {
    // The kernel keeps this as a high-water mark that does not fall when memory is freed, so two
    // readings around a request also catch a peak that is already over.
    auto text = read_file("/proc/" + std::to_string(pid) + "/status");
    if (!text) return 0;
    auto at = text->find("VmHWM:");
    // The 6 skips "VmHWM:" itself; stol() passes over the blanks and stops at the unit behind the
    // number.
    return at == std::string::npos ? 0 : std::stol(text->substr(at + 6));
}

struct WavFile {
    // Zeroed because sf_open() wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    // Interleaved: frame f of channel c is at f * channels + c.
    std::vector<float> samples;
};
// Floats hold 16-bit and 24-bit samples without loss, so the trim test can compare samples for
// equality in all three formats.
std::optional<WavFile> read_floats(const fs::path& path) {
    WavFile w;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
    if (!f) return std::nullopt;
    w.samples.resize(static_cast<std::size_t>(w.info.frames * w.info.channels));
    sf_readf_float(f, w.samples.data(), w.info.frames);
    sf_close(f);
    return w;
}

// Holds the directories and the server of one test. Files have to be in place before start() or
// launch(), while changes made behind a running server are tests in their own right, such as a
// recording removed before its take is deleted.
class RecordingFiles : public ::testing::Test {
protected:
    TempDir data;
    TempDir alsa;
    // Declared after the two directories and so destroyed before them: the process object goes
    // while its data directory still exists.
    std::unique_ptr<ServerProcess> server;

    fs::path recordings() const { return data.path() / "recordings"; }

    // The three sine takes and a listed take per entry of `takes` (the defaults when empty).
    void start(json takes = json()) {
        ASSERT_TRUE(write_sine_wav(recordings() / kSermon, 2 * kRate, kRate, 2, SF_FORMAT_PCM_16));
        ASSERT_TRUE(write_sine_wav(recordings() / kChoir, 2 * kRate, kRate, 2, SF_FORMAT_PCM_24));
        ASSERT_TRUE(write_sine_wav(recordings() / kFloat, 2 * kRate, kRate, 2, SF_FORMAT_FLOAT, 1.5));
        // Only a null value selects the defaults; an empty array would be written as it is and
        // give a list without takes.
        if (takes.is_null())
            takes = json::array({take("rec-a", kDate, "Проповедь", kSermon), take("rec-b", kDate, "Хор", kChoir),
                                 take("rec-c", "2026-12-20", "Float", kFloat)});
        write_file(data.path() / "recordings.json", takes.dump());
        launch();
    }
    // Separate from start() so that a test can run without a "recordings.json". It returns void
    // because ASSERT_TRUE needs that.
    void launch() {
        // An empty configuration keeps the sound devices of the test machine out of the device
        // list.
        write_file(alsa.path() / "asound.conf", "");
        server = std::make_unique<ServerProcess>(
            Env{{"ORVANE_TEST_ENDPOINTS", "1"}, {"ALSA_CONFIG_PATH", (alsa.path() / "asound.conf").string()}},
            data.path());
        ASSERT_TRUE(server->start()) << server->output();
    }
    std::uint16_t port() const { return server->port(); }
    Reply call(const std::string& method, const std::string& target, const std::string& body = {},
               Headers headers = {}) {
        // The JSON type is added whenever there is a body, so a test that needs another content
        // type has to use request() directly.
        if (!body.empty()) headers.emplace_back("Content-Type", "application/json");
        return request(port(), Call{method, target, headers, body});
    }
    Reply trim(const std::string& id, double in, double out) {
        return call("POST", "/api/v1/recording/trim",
                    json{{"trackId", id}, {"inPoint", in}, {"outPoint", out}}.dump());
    }
    json tracks() { return json::parse(call("GET", "/api/v1/recording/tracks").body); }
    // Asks the server for the list again on each call, so it shows the state after the last
    // change; an id that is not listed gives a null value.
    json listed(const std::string& id) {
        for (const auto& t : tracks())
            if (t["id"] == id) return t;
        return json();
    }
    // A set, because a directory is read in no particular order and the tests compare whole
    // snapshots.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(recordings())) out.insert(e.path().filename().string());
        return out;
    }
};

TEST_F(RecordingFiles, ListDevicesAndTheDemoTake) {
    launch();  // no "recordings.json": test mode lists the demo take
    auto demo = call("GET", "/api/v1/recording/tracks");
    EXPECT_EQ(demo.status, 200u);
    // Compared as text and not as parsed JSON, so the key order and the way numbers are written
    // are part of the check.
    EXPECT_EQ(demo.body,
              R"([{"id":"rec-01","serviceDate":"2025-02-26","name":"1 Проповедь","fullName":"2025-02-26-1 Проповедь.mp3",)"
              R"("duration":1820.4,"inPoint":15.0,"outPoint":1805.0,"isTrimmed":false,)"
              R"("audioUrl":"/api/v1/recording/tracks/rec-01/stream","peaks":[0.12,0.45,0.88,0.65,0.3]}])");
    // An empty ALSA configuration has no inputs: the placeholders, keys in declared order.
    EXPECT_EQ(call("GET", "/api/v1/recording/devices").body,
              R"x([{"id":"wasapi-input-1","name":"Line In (Behringer X32 USB Audio)","channels":32},)x"
              R"x({"id":"wasapi-input-2","name":"Microphone (Realtek)","channels":2}])x");
    // A repeated parameter is refused outright; neither of the two values is picked.
    auto twice = call("GET", "/api/v1/recording/tracks?service_date=a&service_date=b");
    EXPECT_EQ(twice.status, 400u);
    EXPECT_NE(twice.body.find("Failed to deserialize query string"), std::string::npos) << twice.body;
}

TEST_F(RecordingFiles, ListIgnoresTheDateAndShowsOnlyTheMp3Name) {
    start();
    // ordered_json keeps the keys as they were sent, where plain json would sort them and hide a
    // changed order. Only "rec-c" has the date asked for, so three entries show that the parameter
    // does not filter.
    auto list = ordered_json::parse(call("GET", "/api/v1/recording/tracks?service_date=2026-12-20").body);
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
    // There is no "audioUrl" here, unlike in the demo take.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "serviceDate", "name", "fullName", "duration", "inPoint",
                                              "outPoint", "isTrimmed", "peaks"}));
    EXPECT_EQ(list[0]["fullName"], "2026-12-27-Проповедь.mp3");
    EXPECT_EQ(list[2]["id"], "rec-c");
}

TEST_F(RecordingFiles, TrimRefusalsComeInOrderAndChangeNothing) {
    // "rec-gone" has no file at all and "rec-text" has one that is not audio, which separates the
    // 404 for a missing file from the 422 for one that cannot be opened.
    json takes = json::array({take("rec-a", kDate, "Проповедь", kSermon), take("rec-gone", kDate, "Нет", "gone.wav"),
                              take("rec-text", kDate, "Текст", "notes.wav")});
    write_file(recordings() / "notes.wav", "this is no audio at all, just text");
    start(takes);
    // Taken after start(), so it holds the fixtures as well; any copy or temporary file left by a
    // refused trim would show up against it.
    const auto before = files();
    struct Case {
        const char* what;
        std::string body;
        std::string content_type;
        unsigned status;
        std::string answer;  // the whole body, or its start for plain texts and messages
    };
    auto body = [](const std::string& id, json in, json out) {
        return json{{"trackId", id}, {"inPoint", in}, {"outPoint", out}}.dump();
    };
    // The first row uses an unknown id with equal points: 400 instead of 404 proves that the range
    // is checked before the lookup. Some ranges only fail against the file: 2.5 s lies behind the
    // end of a 2 s recording, and 1.0 s and 1.000001 s are 44100 and 44100.04 frames, the same
    // frame after rounding.
    const Case cases[] = {
        {"equal points before the lookup", body("nobody", 5.0, 5.0), "application/json", 400,
         json{{"error", "invalid_range"}, {"message", kBadRange}}.dump()},
        {"in after out", body("rec-a", 1.5, 0.5), "application/json", 400,
         json{{"error", "invalid_range"}, {"message", kBadRange}}.dump()},
        {"unknown take", body("nobody", 0.5, 1.0), "application/json", 404, R"({"error":"track_not_found"})"},
        {"take without file", body("rec-gone", 0.5, 1.0), "application/json", 404, R"({"error":"not_found"})"},
        {"not a WAV file", body("rec-text", 0.5, 1.0), "application/json", 422,
         R"({"error":"trim_failed","message":"Не удалось открыть запись: )"},
        {"in point past the end", body("rec-a", 2.5, 9.0), "application/json", 422,
         json{{"error", "trim_failed"}, {"message", kBadRange}}.dump()},
        {"same frame after rounding", body("rec-a", 1.0, 1.000001), "application/json", 422,
         json{{"error", "trim_failed"}, {"message", kBadRange}}.dump()},
        {"missing key", R"({"trackId":"rec-a","inPoint":0.5})", "application/json", 422, ""},
        {"text for a number", R"({"trackId":"rec-a","inPoint":"0","outPoint":1})", "application/json", 422, ""},
        {"key twice", R"({"trackId":"rec-a","inPoint":0,"inPoint":0.1,"outPoint":1})", "application/json", 422, ""},
        {"no JSON type", body("rec-a", 0.5, 1.0), "text/plain", 415, ""},
        {"broken JSON", R"({"trackId":)", "application/json", 400, ""},
    };
    for (const auto& c : cases) {
        // Sent with request(), because call() would add the JSON type to the "text/plain" row too.
        auto r = request(port(), Call{"POST", "/api/v1/recording/trim", {{"Content-Type", c.content_type}}, c.body});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // An empty answer checks the status alone. One that ends in '}' is a complete body, and
        // anything else has only to be the start of it, which rfind() at position 0 tests.
        if (!c.answer.empty()) {
            if (c.answer.back() == '}')
                EXPECT_EQ(r.body, c.answer) << c.what;
            else
                EXPECT_EQ(r.body.rfind(c.answer, 0), 0u) << c.what << ": " << r.body;
        }
    }
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(listed("rec-a")["isTrimmed"]);
    // Displays may read the list but not trim.
    auto display = call("POST", "/api/v1/recording/trim", body("rec-a", 0.5, 1.0), remote(kDisplayToken));
    EXPECT_EQ(display.status, 403u);
    EXPECT_EQ(call("GET", "/api/v1/recording/tracks", {}, remote(kDisplayToken)).status, 200u);
}

TEST_F(RecordingFiles, TrimCopiesTheFramesInTheRecordingsOwnFormat) {
    start();
    struct Case {
        std::string id, file;
        int subtype;
    };
    for (const auto& c : {Case{"rec-a", kSermon, SF_FORMAT_PCM_16}, Case{"rec-b", kChoir, SF_FORMAT_PCM_24},
                          Case{"rec-c", kFloat, SF_FORMAT_FLOAT}}) {
        // Both points are exact in binary, so the answer can be compared with == after its way
        // through JSON.
        auto r = trim(c.id, 0.5, 1.75);
        ASSERT_EQ(r.status, 200u) << c.id << r.body;
        auto answer = json::parse(r.body);
        EXPECT_EQ(answer["isTrimmed"], true);
        EXPECT_EQ(answer["inPoint"], 0.5);
        EXPECT_EQ(answer["outPoint"], 1.75);
        EXPECT_DOUBLE_EQ(answer["duration"].get<double>(), 1.25);
        EXPECT_EQ(answer["peaks"], json({0.1, 0.5, 0.2})) << "the stored peaks stay";

        auto stem = fs::path(c.file).stem().string();
        auto original = read_floats(recordings() / c.file);
        auto copy = read_floats(recordings() / (stem + "-trimmed.wav"));
        ASSERT_TRUE(original && copy) << c.id;
        // The format value joins container and sample type, so a copy converted to another bit
        // depth would fail here even if it sounded the same.
        EXPECT_EQ(copy->info.format, SF_FORMAT_WAV | c.subtype) << c.id;
        EXPECT_EQ(copy->info.samplerate, kRate);
        EXPECT_EQ(copy->info.channels, 2);
        ASSERT_EQ(copy->info.frames, 55125) << c.id;  // 1.75 s - 0.5 s at 44.1 kHz
        // 0.5 s is frame 22050, and with two interleaved channels the first copied sample is
        // number 44100 of the original.
        const std::size_t from = 22050 * 2;
        // The step is odd, so the samples checked alternate between the left and the right
        // channel.
        for (std::size_t i = 0; i < copy->samples.size(); i += 997)
            ASSERT_EQ(copy->samples[i], original->samples[from + i]) << c.id << " sample " << i;
        EXPECT_FALSE(fs::exists(recordings() / (stem + "-trimmed.wav.tmp")));
    }
    // Trimming again starts from the recording and replaces the copy.
    ASSERT_EQ(trim("rec-a", 0.0, 0.25).status, 200u);
    auto again = read_floats(recordings() / "2026-12-27-Проповедь-trimmed.wav");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->info.frames, 11025);
    EXPECT_EQ(read_floats(recordings() / kSermon)->info.frames, 2 * kRate) << "the recording is never changed";
    // The change is saved.
    auto saved = json::parse(*read_file(data.path() / "recordings.json"));
    EXPECT_EQ(saved[0]["isTrimmed"], true);
    EXPECT_EQ(saved[0]["outPoint"], 0.25);
}

TEST_F(RecordingFiles, TrimNeverReplacesAnotherTakesRecording) {
    // The copy of "x.wav" would be "x-trimmed.wav", which is what the second take plays from.
    ASSERT_TRUE(write_sine_wav(recordings() / "x.wav", kRate, kRate, 2));
    ASSERT_TRUE(write_sine_wav(recordings() / "x-trimmed.wav", kRate / 2, kRate, 2));
    start(json::array({take("rec-x", kDate, "x", "x.wav"), take("rec-y", kDate, "x-trimmed", "x-trimmed.wav")}));
    auto r = trim("rec-x", 0.1, 0.9);
    EXPECT_EQ(r.status, 422u) << r.body;
    EXPECT_EQ(json::parse(r.body)["error"], "trim_failed");
    // The refused cut from 0.1 s to 0.9 s would be 35280 frames long, so the 22050 frames still
    // found here show that the second take's file was not overwritten.
    EXPECT_EQ(read_floats(recordings() / "x-trimmed.wav")->info.frames, kRate / 2);
    EXPECT_FALSE(listed("rec-x")["isTrimmed"]);
}

TEST_F(RecordingFiles, StreamAndDownloadServeTheChosenVersion) {
    start();
    // Without a trim there would be only one version, and the choice made by the query could not
    // be seen.
    ASSERT_EQ(trim("rec-a", 0.5, 1.0).status, 200u);
    const auto original = *read_file(recordings() / kSermon);
    const auto trimmed = *read_file(recordings() / "2026-12-27-Проповедь-trimmed.wav");
    const std::string base = "/api/v1/recording/tracks/rec-a/";
    struct Case {
        std::string query;
        const std::string* bytes;
    };
    // Only the exact lower-case "original" selects the recording. No query, other capitals and
    // unknown words all give the trimmed copy.
    for (const auto& [query, bytes] : {Case{"", &trimmed}, Case{"?version=original", &original},
                                       Case{"?version=ORIGINAL", &trimmed}, Case{"?version=other", &trimmed}}) {
        auto s = call("GET", base + "stream" + query);
        EXPECT_EQ(s.status, 200u) << query;
        // EXPECT_TRUE on the comparison keeps two whole WAV files out of the failure message.
        EXPECT_TRUE(s.body == *bytes) << query;
        EXPECT_EQ(s.header("Content-Type"), "audio/wav");
        // A full answer carries no Accept-Ranges; the header appears with the 206 answers below.
        EXPECT_FALSE(s.header("Accept-Ranges"));
        auto d = call("GET", base + "download" + query);
        EXPECT_EQ(d.status, 200u) << query;
        EXPECT_TRUE(d.body == *bytes) << query;
    }

    // Both ends of a range are inclusive, so 100-199 is 100 bytes, hence substr(100, 100).
    auto ranged = call("GET", base + "stream?version=original", {}, {{"Range", "bytes=100-199"}});
    EXPECT_EQ(ranged.status, 206u);
    EXPECT_EQ(ranged.body, original.substr(100, 100));
    EXPECT_EQ(ranged.header("Content-Range"), "bytes 100-199/" + std::to_string(original.size()));
    EXPECT_TRUE(ascending(positions(ranged, {"Content-Type", "Content-Range", "Accept-Ranges", "Content-Length"})));
    // An end behind the file is cut to the last byte, size - 1, and the answer is still a 206.
    auto past = call("GET", base + "stream", {}, {{"Range", "bytes=900-99999999"}});
    EXPECT_EQ(past.status, 206u);
    EXPECT_EQ(past.header("Content-Range"),
              "bytes 900-" + std::to_string(trimmed.size() - 1) + "/" + std::to_string(trimmed.size()));
    // The suffix form, meaning the last 500 bytes, is not served as a range: the whole file comes
    // back with 200.
    EXPECT_EQ(call("GET", base + "stream", {}, {{"Range", "bytes=-500"}}).status, 200u);

    auto d = call("GET", base + "download");
    EXPECT_TRUE(ascending(positions(d, {"Content-Type", "Content-Disposition", "Content-Length"})));
    // The real extension in the saved name, the percent-encoded form beside the plain one.
    EXPECT_EQ(d.header("Content-Disposition"),
              "attachment; filename=\"2026-12-27-Проповедь.wav\"; filename*=UTF-8''2026-12-27-"
              "%D0%9F%D1%80%D0%BE%D0%BF%D0%BE%D0%B2%D0%B5%D0%B4%D1%8C.wav");
    // The download is saved as .wav, yet the list goes on showing .mp3 for the same take.
    EXPECT_EQ(listed("rec-a")["fullName"], "2026-12-27-Проповедь.mp3");

    auto head = call("HEAD", base + "download");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(trimmed.size()));
    EXPECT_TRUE(head.body.empty());

    // "rec-01" is the demo take. It is not found here because this server was started with a
    // "recordings.json".
    for (const auto& target : {"/api/v1/recording/tracks/nobody/stream", "/api/v1/recording/tracks/nobody/download",
                               "/api/v1/recording/tracks/rec-01/download"}) {
        auto r = call("GET", target);
        EXPECT_EQ(r.status, 404u) << target;
        EXPECT_EQ(r.body, R"({"error":"not_found"})") << target;
    }
    EXPECT_EQ(call("GET", base + "stream?version=a&version=b").status, 400u);
    EXPECT_EQ(call("GET", base + "download", {}, remote(kDisplayToken)).status, 200u);
}

TEST_F(RecordingFiles, DownloadNamesFollowTheQuoteAndControlRules) {
    // Neither file is real audio; downloads only pass bytes on, and the content type follows the
    // extension of the file found.
    write_file(recordings() / "q\"uote.mp3", "ID3 bytes");
    write_file(recordings() / "rec-n.wav", "RIFF");
    // The second take's stored name is no safe file name; its file is found by its id.
    start(json::array({take("rec-q", kDate, "q", "q\"uote.mp3"), take("rec-n", kDate, "n", "line\n.wav")}));
    auto q = call("GET", "/api/v1/recording/tracks/rec-q/download");
    // The quote would end the quoted file name early, so it becomes "_". The name is plain ASCII,
    // and no filename* form is added.
    EXPECT_EQ(q.header("Content-Disposition"), "attachment; filename=\"q_uote.mp3\"");
    EXPECT_EQ(q.header("Content-Type"), "audio/mpeg");
    auto n = call("GET", "/api/v1/recording/tracks/rec-n/download");
    EXPECT_EQ(n.status, 200u);
    // A control character makes the whole name unusable and a fixed one takes its place. Its .mp3
    // ending says nothing about the content, which is still sent as audio/wav from "rec-n.wav".
    EXPECT_EQ(n.header("Content-Disposition"), "attachment; filename=\"recording.mp3\"");
    EXPECT_EQ(n.header("Content-Type"), "audio/wav");
}

TEST_F(RecordingFiles, RenameMovesBothFilesAndNumbersAClash) {
    start();
    ASSERT_EQ(trim("rec-a", 0.5, 1.0).status, 200u);
    auto rename = [&](const std::string& id, const std::string& name) {
        return call("PATCH", "/api/v1/recording/tracks/" + id, json{{"name", name}}.dump());
    };
    // "Хор" is taken by the second take's file: the recording and its copy move to "-2".
    auto r = rename("rec-a", "  Хор ");
    ASSERT_EQ(r.status, 200u) << r.body;
    auto answer = json::parse(r.body);
    EXPECT_EQ(answer["name"], "Хор");
    EXPECT_EQ(answer["fullName"], "2026-12-27-Хор-2.mp3");
    // The exact set also proves that nothing is left under the old names. Both files carry the
    // same "-2", so the copy can still be derived from the recording's name.
    EXPECT_EQ(files(), (std::set<std::string>{kChoir, kFloat, "2026-12-27-Хор-2.wav", "2026-12-27-Хор-2-trimmed.wav"}));
    auto saved = json::parse(*read_file(data.path() / "recordings.json"));
    // The stored name keeps the real .wav ending; only the answer shows .mp3.
    EXPECT_EQ(saved[0]["fullName"], "2026-12-27-Хор-2.wav");

    // To the name it has: nothing moves.
    auto same = rename("rec-b", "Хор");
    ASSERT_EQ(same.status, 200u);
    EXPECT_EQ(json::parse(same.body)["fullName"], "2026-12-27-Хор.mp3");
    EXPECT_EQ(files().size(), 4u);

    // The copy cannot follow (its name is taken): the recording moves back, nothing changes.
    write_file(recordings() / "2026-12-27-Итог-trimmed.wav", "in the way");
    // Taken with the blocking file in place, so equality afterwards means that the recording is
    // back under its "-2" name and that no half-renamed pair remains.
    const auto before = files();
    auto blocked = rename("rec-a", "Итог");
    EXPECT_EQ(blocked.status, 500u);
    EXPECT_EQ(json::parse(blocked.body)["error"], "rename_failed");
    EXPECT_EQ(files(), before);
    EXPECT_EQ(*read_file(recordings() / "2026-12-27-Итог-trimmed.wav"), "in the way");
    EXPECT_EQ(listed("rec-a")["fullName"], "2026-12-27-Хор-2.mp3");

    // The blanks around a name are stripped before the check, so a name made of blanks and tabs
    // counts as empty.
    EXPECT_EQ(rename("rec-a", " \t ").body,
              json({{"error", "invalid_name"}, {"message", "Имя записи не может быть пустым"}}).dump());
    EXPECT_EQ(rename("nobody", "x").status, 404u);
    EXPECT_EQ(call("PATCH", "/api/v1/recording/tracks/rec-a", R"({"title":"x"})").status, 422u);
    EXPECT_EQ(call("PATCH", "/api/v1/recording/tracks/rec-a", json{{"name", "x"}}.dump(), remote(kDisplayToken)).status,
              403u);
}

TEST_F(RecordingFiles, DeleteRemovesOnlyTheRecording) {
    start();
    ASSERT_EQ(trim("rec-a", 0.5, 1.0).status, 200u);
    auto del = [&](const std::string& id, Headers h = {}) {
        return call("DELETE", "/api/v1/recording/tracks/" + id, {}, std::move(h));
    };
    // The refused request comes first and uses the id that is deleted below; that later success
    // shows the display token removed nothing.
    EXPECT_EQ(del("rec-a", remote(kDisplayToken)).status, 403u);
    EXPECT_EQ(del("nobody").body, R"({"error":"track_not_found","success":false})");
    auto gone = del("rec-a");
    EXPECT_EQ(gone.status, 200u);
    EXPECT_EQ(gone.body, R"({"deletedId":"rec-a","success":true})");
    EXPECT_FALSE(fs::exists(recordings() / kSermon));
    // The trimmed copy outlives its take: deleting touches the recording and the list entry only.
    EXPECT_TRUE(fs::exists(recordings() / "2026-12-27-Проповедь-trimmed.wav"));
    // Removed behind the server's back. The take must still leave the list, or an entry without a
    // file could never be deleted.
    fs::remove(recordings() / kChoir);
    EXPECT_EQ(del("rec-b").status, 200u) << "a file already gone";
    auto saved = json::parse(*read_file(data.path() / "recordings.json"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["id"], "rec-c");
}

TEST_F(RecordingFiles, ADisplayNameEqualToAnotherTakesFileNeverFindsIt) {
    ASSERT_TRUE(write_sine_wav(recordings() / "rec-e.wav", 100, kRate, 2));
    // The display name of "rec-d" is the stored file name of "rec-b", and its own file does not
    // exist. A lookup by display name would stream the choir for it and, worse, delete another
    // take's recording. "rec-e" has no stored name and relies on its id.
    start(json::array({take("rec-b", kDate, "Хор", kChoir), take("rec-d", kDate, kChoir, "lost.wav"),
                       take("rec-e", kDate, "e", "")}));
    EXPECT_EQ(call("GET", "/api/v1/recording/tracks/rec-d/stream").status, 404u);
    EXPECT_EQ(call("GET", "/api/v1/recording/tracks/rec-d/download").status, 404u);
    // Succeeds although no file was found for the take; the next check makes sure that the choir's
    // file was spared.
    EXPECT_EQ(call("DELETE", "/api/v1/recording/tracks/rec-d").status, 200u);
    EXPECT_TRUE(fs::exists(recordings() / kChoir));
    // The other candidates stay: a take without a stored name is found by its id.
    EXPECT_EQ(call("GET", "/api/v1/recording/tracks/rec-e/stream").body, *read_file(recordings() / "rec-e.wav"));
}

// ---- the export ----

class RecordingExport : public RecordingFiles {
protected:
    // The query is appended as it stands and has to bring its own "?".
    Reply export_all(const std::string& query = "") { return call("GET", "/api/v1/recording/download-all" + query); }
};

TEST_F(RecordingExport, PacksTheRecordingsOfTheSelection) {
    write_file(recordings() / "empty.wav", "");
    // "rec-gone" is listed without a file and must be left out without failing the export, while
    // "rec-z" has a file of 0 bytes and must be packed.
    json takes = json::array({take("rec-a", kDate, "Проповедь", kSermon, true), take("rec-b", kDate, "Хор", kChoir),
                              take("rec-c", "2026-12-20", "Float", kFloat), take("rec-z", kDate, "Пусто", "empty.wav"),
                              take("rec-gone", kDate, "Нет", "gone.wav")});
    start(takes);
    // Puts a trimmed copy beside the recording, so the byte comparison below can tell which of the
    // two went into the archive.
    ASSERT_EQ(trim("rec-a", 0.5, 1.0).status, 200u);

    struct Case {
        std::string query;
        std::string file_name;
        std::vector<std::string> names;
    };
    // The names are expected in the order of the take list. A missing date, an empty one and "all"
    // mean the same selection and give the same archive name.
    const Case cases[] = {
        {"", "Orvane_Recordings_all.zip", {kSermon, kChoir, kFloat, "empty.wav"}},
        {"?service_date=", "Orvane_Recordings_all.zip", {kSermon, kChoir, kFloat, "empty.wav"}},
        {"?service_date=all", "Orvane_Recordings_all.zip", {kSermon, kChoir, kFloat, "empty.wav"}},
        {"?service_date=2026-12-20", "Orvane_Recordings_2026-12-20.zip", {kFloat}},
    };
    for (const auto& c : cases) {
        auto r = export_all(c.query);
        ASSERT_EQ(r.status, 200u) << c.query << r.body;
        EXPECT_EQ(r.header("Content-Type"), "application/zip");
        EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"" + c.file_name + "\"");
        EXPECT_TRUE(ascending(positions(r, {"Content-Type", "Content-Disposition", "Content-Length"})));
        EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
        auto zip = read_zip(r.body);
        ASSERT_TRUE(zip) << c.query;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < zip->local.size(); ++i) {
            const auto& l = zip->local[i];
            // Local headers and directory entries are compared by index, so they have to be in the
            // same order; at() throws if the directory is shorter.
            const auto& d = zip->central.at(i);
            names.push_back(l.name);
            EXPECT_EQ(*read_file(recordings() / l.name), zip->data[i]) << l.name << ": the recording, untrimmed";
            EXPECT_EQ(l.crc, zlib_crc(zip->data[i])) << l.name;
            // Method 0 stores the bytes unpacked, which is why both sizes must be equal. Times and
            // dates are zero, so they do not vary from one export to the next.
            EXPECT_EQ(std::tie(l.version_needed, l.flags, l.method, l.time, l.date, l.extra),
                      std::make_tuple(20, 0x0800, 0, 0, 0, 0));
            EXPECT_EQ(l.compressed, l.uncompressed);
            EXPECT_EQ(std::tie(d.version_made, d.version_needed, d.flags, d.method, d.time, d.date, d.extra,
                               d.comment, d.disk_start, d.internal),
                      std::make_tuple(20, 20, 0x0800, 0, 0, 0, 0, 0, 0, 0));
            EXPECT_EQ(d.external, 0u);
            EXPECT_EQ(std::tie(d.crc, d.compressed, d.uncompressed, d.name),
                      std::tie(l.crc, l.compressed, l.uncompressed, l.name));
            // Follows the directory's offset into the raw body: the local header must start
            // exactly there, with the name behind its 30 fixed bytes. An offset wrong by one byte
            // fails here even if reading from front to back works.
            EXPECT_EQ(r.body.compare(d.local_offset, 4, "PK\x03\x04"), 0);
            EXPECT_EQ(r.body.substr(d.local_offset + 30, l.name.size()), l.name);
        }
        EXPECT_EQ(names, c.names) << c.query;
        EXPECT_EQ(std::tie(zip->end_signature, zip->this_disk, zip->directory_disk, zip->end_comment),
                  std::make_tuple(0x06054B50u, 0, 0, 0));
        EXPECT_EQ(zip->entries_here, names.size());
        EXPECT_EQ(zip->entries_total, names.size());
        if (c.query.empty()) {
            // Entry 3 is "empty.wav", because without a query all four files are packed.
            EXPECT_EQ(zip->local[3].crc, 0u) << "an empty file";
            EXPECT_EQ(zip->local[3].compressed, 0u);
            auto archive = data.path() / "export.zip";
            write_file(archive, r.body);
            // A second reader that shares no code with read_zip(), so a misreading common to the
            // server and that helper would still be noticed.
            auto python = python_zip_names(archive);
            ASSERT_TRUE(python) << "python3 zipfile refused the archive";
            EXPECT_EQ(*python, kSermon + "\n" + kChoir + "\n" + kFloat + "\nempty.wav\n");
        }
    }
    auto head = call("HEAD", "/api/v1/recording/download-all");
    EXPECT_EQ(head.status, 200u);
    EXPECT_TRUE(head.body.empty());
    // HEAD must announce the length of the archive that GET would send, though it sends no body.
    EXPECT_EQ(head.header("Content-Length"), export_all().header("Content-Length"));

    EXPECT_EQ(export_all("?service_date=1999-01-01").body, R"({"error":"not_found"})");
    EXPECT_EQ(export_all("?service_date=a&service_date=b").status, 400u);
    EXPECT_EQ(call("GET", "/api/v1/recording/download-all", {}, remote(kDisplayToken)).status, 200u);
}

TEST_F(RecordingExport, NamesAreUniqueSafeAndDisposable) {
    write_file(recordings() / "same.wav", "same bytes");
    write_file(recordings() / "rec-found.wav", "found by id");
    write_file(recordings() / "bad.wav", "found by its display name");
    // Four takes point to the same file. The first keeps "same.wav", the second gets its id,
    // "same-rec-1.wav", the third has that id too and becomes "same-rec-1-2.wav", and the fourth
    // is "same-rec-2.wav". The last row's stored name would lead out of the recordings directory,
    // so it is not used.
    json takes = json::array({
        take("rec-1", "q\"d", "a", "same.wav"),
        take("rec-1", "q\"d", "b", "same.wav"),           // the same name: the id added
        take("rec-1", "q\"d", "b2", "same.wav"),          // the same id as well: numbered
        take("rec-2", "q\"d", "c", "same.wav"),
        take("rec-found", "q\"d", "d", ""),               // no stored name: the found file's
        take("rec-bad", "q\"d", "bad.wav", "../same.wav"),  // unsafe stored name, found by its display name
    });
    // These two have dates of their own and stay out of the selection checked first; they serve
    // the archive names further down.
    takes.push_back(take("rec-nl", "a\nb", "nl", "same.wav"));
    takes.push_back(take("rec-ru", "Пасха", "ru", "same.wav"));
    start(takes);

    // %22 is the quote: the decoded value selects the takes, while the archive name has "_" in its
    // place.
    auto r = export_all("?service_date=q%22d");
    ASSERT_EQ(r.status, 200u);
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"Orvane_Recordings_q_d.zip\"");
    auto zip = read_zip(r.body);
    ASSERT_TRUE(zip);
    std::vector<std::string> names;
    for (const auto& l : zip->local) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"same.wav", "same-rec-1.wav", "same-rec-1-2.wav", "same-rec-2.wav",
                                               "rec-found.wav", "bad.wav"}));
    auto archive = data.path() / "names.zip";
    write_file(archive, r.body);
    EXPECT_TRUE(python_zip_names(archive));

    // %0A is a line break. The archive name drops such a date completely and falls back to "all".
    EXPECT_EQ(export_all("?service_date=a%0Ab").header("Content-Disposition"),
              "attachment; filename=\"Orvane_Recordings_all.zip\"");
    // A name outside ASCII is sent twice, as plain UTF-8 and percent-encoded in filename*.
    EXPECT_EQ(export_all("?service_date=%D0%9F%D0%B0%D1%81%D1%85%D0%B0").header("Content-Disposition"),
              "attachment; filename=\"Orvane_Recordings_Пасха.zip\"; "
              "filename*=UTF-8''Orvane_Recordings_%D0%9F%D0%B0%D1%81%D1%85%D0%B0.zip");
    // Every file missing: nothing to pack.
    for (const auto& e : fs::directory_iterator(recordings())) fs::remove(e.path());
    // The takes are still listed, so it is the missing files that turn the export into a
    // "not_found" and not an empty archive.
    EXPECT_EQ(export_all().body, R"({"error":"not_found"})");
}

TEST_F(RecordingExport, MemoryStaysFlatWhileALargeTakeGoesOut) {
    // A sparse 384 MiB take: served from disk it costs no memory; held whole it would.
    constexpr off_t kSize = 384LL << 20;
    write_file(recordings() / "big.wav", "");
    // Extends the empty file without writing data: it reads as zeros and takes up next to no disk
    // space.
    ASSERT_EQ(::truncate((recordings() / "big.wav").c_str(), kSize), 0);
    start(json::array({take("rec-big", kDate, "big", "big.wav")}));
    // One ordinary request first, so that the memory the server needs for answering at all is
    // already part of the idle reading.
    call("GET", "/api/v1/recording/tracks");
    // Measured in the server's process; the reply bodies held by this test do not count.
    const long idle = vm_hwm_kib(server->pid());
    auto download = call("GET", "/api/v1/recording/tracks/rec-big/download");
    EXPECT_EQ(download.status, 200u);
    EXPECT_EQ(download.body.size(), static_cast<std::size_t>(kSize));
    // Lets go of the first 384 MiB in the test process before the next body of that size arrives.
    download = Reply{};
    auto zip = call("GET", "/api/v1/recording/download-all");
    EXPECT_EQ(zip.status, 200u);
    // Larger than the take, because the data is stored unpacked and the ZIP headers come on top.
    EXPECT_GT(zip.body.size(), static_cast<std::size_t>(kSize));
    const long after = vm_hwm_kib(server->pid());
    // The readings are in KiB, so the limit is 64 MiB, a sixth of the take: room for buffers, but
    // not for a copy of the file.
    EXPECT_LT(after - idle, 64 * 1024) << "peak resident memory grew by " << (after - idle) / 1024 << " MiB";
}

}  // namespace
}  // namespace orvane::test
