// Renders through the running server: the three routes with their exact answers, the jobs'
// PLAYER_RENDER_STATE messages, the new track in the library and on disk, and the mended faults
// of names and destinations.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <set>

#include "domain/media/track.hpp"
#include "host/media/player_fixture.hpp"
#include "support/render_audio.hpp"
#include "support/tone_measure.hpp"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using domain::media::stable_track_id;
using nlohmann::ordered_json;
using testing::crossing_frequency;
using testing::decode_audio;
using testing::sine_wave;
using testing::write_lame_mp3;
using testing::write_sndfile_wav;

// Orders pitch-shifted renders over HTTP and follows them through the replies, the
// PLAYER_RENDER_STATE messages on a socket, and the files and track list they leave behind. The
// fixture starts a server with two short tones and opens the socket before the test body runs, so
// the body can wait for a job's end state instead of sleeping. Messages are stored by job while
// waiting, which lets a test wait for jobs in an order other than the one they finish in. A test
// that adds files or rewrites "tracks.json" has to rescan before it looks up their ids. Job
// numbers start at render-1 on each test's new server, so exact ids can be expected.
constexpr int kRate = 44100;
// Allowed difference in frames between the source's length and the decoded render's, about 93 ms
// at 44100 Hz.
constexpr std::size_t kBlock = 4096;
const std::string kMinus = "\xE2\x88\x92";

// The channels get different tones so that a swap or a mix-down would show in the measured
// frequencies. Two seconds make 88200 frames per channel.
std::vector<std::vector<float>> stereo(double seconds, double left = 440, double right = 550) {
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    return {sine_wave(left, frames, kRate), sine_wave(right, frames, kRate)};
}

// Looks at names of one level only. Comparing two such sets shows files added or removed, not
// files whose content changed.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Tests call this after their jobs have ended, when no file with the ".part" suffix may remain.
bool any_part_file(const fs::path& dir) {
    for (const auto& name : names_in(dir))
        if (name.ends_with(".part")) return true;
    return false;
}

// Every PLAYER_RENDER_STATE message of one socket, by job, in arrival order.
class RenderMessages {
public:
    // Holds only a reference, so the socket must outlive this object. Messages read here are taken
    // off the socket and can afterwards be found only in this store.
    explicit RenderMessages(WsClient& ws) : ws_(ws) {}

    // Reads until the job has been announced in an end state (done, cancelled or failed), or in
    // `state` when given; its states so far.
    std::vector<std::string> until_end(const std::string& id, const std::string& state = "",
                                       std::chrono::seconds timeout = 120s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        // The stored messages are checked first, so a job whose end arrived while another was
        // awaited returns at once. When the time runs out, the states seen so far are returned and
        // the caller's comparison fails.
        while (!ended(id, state) && std::chrono::steady_clock::now() < until) {
            auto text = ws_.read_type("PLAYER_RENDER_STATE", 1s);
            // An empty read means only that one second passed without such a message; the loop
            // then checks the deadline again.
            if (!text) continue;
            auto message = ordered_json::parse(*text);
            texts_.push_back(*text);
            // Messages of other jobs are kept too, since they will not arrive a second time.
            jobs_[message["job"]["id"]].push_back(message["job"]);
        }
        return states(id);
    }
    // Merges neighbouring equal states, so repeated progress messages count once: queued,
    // rendering, rendering, done becomes queued, rendering, done. Looking up an unknown id adds an
    // empty entry, which is why this is not const.
    std::vector<std::string> states(const std::string& id) {
        std::vector<std::string> out;
        for (const auto& job : jobs_[id])
            if (out.empty() || out.back() != job["state"]) out.push_back(job["state"]);
        return out;
    }
    const std::vector<ordered_json>& jobs(const std::string& id) { return jobs_[id]; }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    // Judges by the latest state only. With a state given, other end states do not stop the wait,
    // which is needed for a failed job that is cancelled later.
    bool ended(const std::string& id, const std::string& state) {
        const auto s = states(id);
        if (s.empty()) return false;
        if (!state.empty()) return s.back() == state;
        return s.back() == "done" || s.back() == "cancelled" || s.back() == "failed";
    }
    WsClient& ws_;
    std::map<std::string, std::vector<ordered_json>> jobs_;
    // The raw text is kept because parsing would lose the exact bytes that one test compares.
    std::vector<std::string> texts_;
};

class PlayerRenderTest : public ::testing::Test {
protected:
    // One stereo and one mono source, two seconds each.
    static void fill(const fs::path& media) {
        write_sndfile_wav(media / "hymn.wav", stereo(2), kRate);
        write_sndfile_wav(media / "psalm.wav", {sine_wave(330, 2 * kRate, kRate)}, kRate);
    }

    // The order of these three members matters: the socket needs the running server, and the
    // message store needs the socket. Destruction runs the other way round, so the socket goes
    // before the server.
    PlayerServer s{fill};
    std::unique_ptr<WsClient> ws = s.socket();
    RenderMessages messages{*ws};

    Reply order(const std::string& id, const std::string& body) {
        return s.send("POST", "/api/v1/player/tracks/" + id + "/render", body, {{"Content-Type", "application/json"}});
    }
    // The job id of an accepted order.
    std::string order_job(const std::string& id, int semitones) {
        auto reply = order(id, R"j({"semitones":)j" + std::to_string(semitones) + "}");
        EXPECT_EQ(reply.status, 200u) << reply.body;
        auto body = json::parse(reply.body, nullptr, false);
        // An answer that names an existing track has no jobId and gives "" here, as does a body
        // that is not an object.
        return body.is_object() && body.contains("jobId") ? body["jobId"].get<std::string>() : "";
    }
    // Gives null when no track has the file name, so callers check is_object() before relying on
    // the fields.
    json track_named(const std::string& file_name) {
        for (const auto& t : s.tracks())
            if (t["fileName"] == file_name) return t;
        return nullptr;
    }
};

TEST_F(PlayerRenderTest, RefusalsAnswerExactlyAndCreateNothing) {
    const auto hymn = s.id_of("hymn.wav");
    const auto before = names_in(s.media());
    struct Case {
        std::string id;
        std::string body;
        std::string content_type;
        unsigned status;
        std::string answer;  // whole, or empty for the framework's plain-text refusals
    };
    const std::string range = "semitones must be non-zero and within \u00b16, got ";
    // Broken JSON is a 400, while well-formed JSON of the wrong shape is a 422. The value
    // 4294967298 is 2^32 + 2: cut to 32 bits it would be a valid shift of 2, so the 422 shows that
    // it does not wrap. A repeated key is refused too, although each value alone would be valid.
    const Case cases[] = {
        {hymn, R"j({"semitones":0})j", "application/json", 400,
         R"j({"error":"render_not_accepted","message":")j" + range + R"j(0","success":false})j"},
        {hymn, R"j({"semitones":-7})j", "application/json", 400,
         R"j({"error":"render_not_accepted","message":")j" + range + R"j(-7","success":false})j"},
        {"tr-nothing", R"j({"semitones":2})j", "application/json", 404,
         R"j({"error":"track_not_found","message":"track tr-nothing not found","success":false})j"},
        {hymn, R"j({"semitones":2})j", "text/plain", 415, ""},
        {hymn, R"j({"semitones":)j", "application/json", 400, ""},
        {hymn, R"j({})j", "application/json", 422, ""},
        {hymn, R"j({"semitones":1.5})j", "application/json", 422, ""},
        {hymn, R"j({"semitones":4294967298})j", "application/json", 422, ""},
        {hymn, R"j({"semitones":2,"semitones":3})j", "application/json", 422, ""},
    };
    for (const auto& c : cases) {
        auto reply = s.send("POST", "/api/v1/player/tracks/" + c.id + "/render", c.body, {{"Content-Type", c.content_type}});
        EXPECT_EQ(reply.status, c.status) << c.body;
        if (!c.answer.empty()) EXPECT_EQ(reply.body, c.answer) << c.body;
    }
    auto missing = s.send("DELETE", "/api/v1/player/renders/render-9");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(missing.body, R"j({"error":"render_not_found","message":"render job render-9 not found","success":false})j");
    EXPECT_EQ(s.get("/api/v1/player/renders").body, "[]");
    EXPECT_EQ(names_in(s.media()), before);
    // Proving that no message comes means waiting the full 200 ms, so this step costs that time on
    // every passing run.
    EXPECT_FALSE(ws->read_type("PLAYER_RENDER_STATE", 200ms));
}

TEST_F(PlayerRenderTest, ARenderJoinsTheLibraryAtThePitchAskedFor) {
    const auto hymn = s.id_of("hymn.wav");
    // The unknown key "extra" is ignored rather than refused.
    auto reply = order(hymn, R"j({"semitones":2,"extra":true})j");
    ASSERT_EQ(reply.status, 200u);
    // The raw strings use the delimiter j because the text itself contains )" after "(+2", which
    // would end a plain raw string early.
    EXPECT_EQ(reply.body, R"j({"jobId":"render-1","job":{"id":"render-1","sourceTrackId":")j" + hymn +
                              R"j(","semitones":2,"totalSemitones":2,"title":"hymn (+2)","state":"queued","percent":0}})j");
    EXPECT_EQ(messages.until_end("render-1"), (std::vector<std::string>{"queued", "rendering", "done"}));
    // Messages are maps: every key in alphabetical order.
    EXPECT_EQ(messages.texts().front(),
              R"j({"job":{"id":"render-1","percent":0,"semitones":2,"sourceTrackId":")j" + hymn +
                  R"j(","state":"queued","title":"hymn (+2)","totalSemitones":2},"type":"PLAYER_RENDER_STATE"})j");
    // A finished job leaves the list, unlike a failed one.
    EXPECT_EQ(s.get("/api/v1/player/renders").body, "[]");
    EXPECT_FALSE(any_part_file(s.media()));

    const auto track = track_named("hymn (+2).mp3");
    ASSERT_TRUE(track.is_object());
    EXPECT_EQ(track["id"], stable_track_id("hymn (+2).mp3"));
    EXPECT_EQ(track["title"], "hymn (+2)");
    EXPECT_EQ(track["artist"], "Неизвестный исполнитель");
    EXPECT_EQ(track["category"], "minus");
    // Title and category are also written to the stored details under the new file name, which is
    // where a later scan reads them.
    const auto overrides = json::parse(file_text(s.data() / "tracks.json"));
    EXPECT_EQ(overrides["hymn (+2).mp3"]["title"], "hymn (+2)");
    EXPECT_EQ(overrides["hymn (+2).mp3"]["category"], "minus");

    auto out = decode_audio(s.media() / "hymn (+2).mp3");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->channels, 2u);
    const std::size_t frames = 2 * kRate;
    // The lengths are unsigned, so the smaller is subtracted from the larger; a plain difference
    // could wrap to a huge number.
    EXPECT_LE(out->frames() > frames ? out->frames() - frames : frames - out->frames(), kBlock);
    // Two semitones are a factor of about 1.1225, so 440 Hz becomes about 493.9 Hz and 550 Hz
    // about 617.4 Hz.
    const double up = std::pow(2.0, 2.0 / 12.0);
    // Only the middle half, frames 22050 to 66150, is measured, which keeps the edges of the
    // encoded file out of the result.
    EXPECT_NEAR(crossing_frequency(out->samples[0], kRate, frames / 4, 3 * frames / 4), 440 * up, 2.0);
    EXPECT_NEAR(crossing_frequency(out->samples[1], kRate, frames / 4, 3 * frames / 4), 550 * up, 2.0);

    // The same order again, and the opposite shift of the new track, answer existing tracks.
    const auto again = json::parse(order(hymn, R"j({"semitones":2})j").body);
    EXPECT_EQ(again["reuseTrackId"], track["id"]);
    EXPECT_FALSE(again.contains("jobId"));
    const auto back = json::parse(order(track["id"], R"j({"semitones":-2})j").body);
    // Shifts add up from the original: +2 followed by -2 is 0, which is the source track itself,
    // so nothing is rendered.
    EXPECT_EQ(back["reuseTrackId"], hymn);
    EXPECT_EQ(back["reuseTrack"]["fileName"], "hymn.wav");
}

TEST_F(PlayerRenderTest, ThirdOrderWaitsIdenticalOrdersShareAndAQueuedCancelNeverRenders) {
    // Long enough that the first two still render while the others are ordered.
    write_sndfile_wav(s.media() / "long1.wav", stereo(15), kRate);
    write_sndfile_wav(s.media() / "long2.wav", stereo(15, 330, 660), kRate);
    // The files were written after the start-up scan, so without this rescan id_of would return
    // "".
    s.server.context().media->rescan(s.media());
    const auto a = order_job(s.id_of("long1.wav"), 3);
    const auto b = order_job(s.id_of("long2.wav"), 3);
    // While the first job is unfinished, the same track and shift give its id back. No number is
    // used up, so the next order is render-3.
    EXPECT_EQ(order_job(s.id_of("long1.wav"), 3), a);
    const auto c = order_job(s.id_of("hymn.wav"), 1);
    const auto d = order_job(s.id_of("psalm.wav"), -1);
    EXPECT_EQ(std::vector<std::string>({a, b, c, d}),
              std::vector<std::string>({"render-1", "render-2", "render-3", "render-4"}));

    auto listed = s.get_json("/api/v1/player/renders");
    ASSERT_EQ(listed.size(), 4u);
    // Two jobs render at a time, so the third and fourth wait. This relies on the two 15-second
    // sources still being busy here.
    EXPECT_EQ(listed[2]["state"], "queued");
    EXPECT_EQ(listed[3]["state"], "queued");
    auto cancel = s.send("DELETE", "/api/v1/player/renders/" + d);
    EXPECT_EQ(cancel.status, 200u);
    EXPECT_EQ(cancel.body, R"j({"jobId":"render-4","success":true})j");

    // The missing "rendering" shows that the cancelled job was never started.
    EXPECT_EQ(messages.until_end(d), (std::vector<std::string>{"queued", "cancelled"}));
    for (const auto& id : {a, b, c}) EXPECT_EQ(messages.until_end(id).back(), "done") << id;
    EXPECT_EQ(messages.states(c), (std::vector<std::string>{"queued", "rendering", "done"}));
    EXPECT_EQ(s.get("/api/v1/player/renders").body, "[]");
    EXPECT_FALSE(any_part_file(s.media()));
}

TEST_F(PlayerRenderTest, AnUnreadableSourceFailsStaysListedAndIsOrderedAgain) {
    {
        // The inner block closes the stream, so that all bytes are on disk before the rescan. The
        // fixed seed makes the same junk on every run.
        std::ofstream junk(s.media() / "junk.mp3", std::ios::binary);
        std::mt19937 random(3);
        for (int i = 0; i < 30000; ++i) junk.put(static_cast<char>(random()));
    }
    s.server.context().media->rescan(s.media());
    const auto junk = s.id_of("junk.mp3");
    const auto before = names_in(s.media());
    const auto first = order_job(junk, 1);
    EXPECT_EQ(messages.until_end(first).back(), "failed");
    auto listed = s.get_json("/api/v1/player/renders");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["state"], "failed");
    // rfind with position 0 tests for a prefix, which leaves the rest of the message free.
    EXPECT_EQ(listed[0]["error"].get<std::string>().rfind("Failed to probe audio format", 0), 0u) << listed[0];
    EXPECT_EQ(names_in(s.media()), before);

    // A source deleted after it was listed fails with the system's text.
    const auto hymn = s.id_of("hymn.wav");
    // No rescan follows, so the library still lists the track and accepts the order; the failure
    // shows up only in the job.
    fs::remove(s.media() / "hymn.wav");
    const auto gone = order_job(hymn, 2);
    EXPECT_EQ(messages.until_end(gone).back(), "failed");
    EXPECT_EQ(messages.jobs(gone).back()["error"], "No such file or directory");

    const auto again = order_job(junk, 1);
    // A failed job is not shared like a running one: the order gets a new number, and the new job
    // takes the old one's place, so the list holds two entries and not three.
    EXPECT_EQ(again, "render-3");
    EXPECT_EQ(messages.until_end(again).back(), "failed");
    listed = s.get_json("/api/v1/player/renders");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], gone);
    EXPECT_EQ(listed[1]["id"], again);
    EXPECT_EQ(s.send("DELETE", "/api/v1/player/renders/" + again).status, 200u);
    // The state must be named here. The job has already ended as "failed", so a plain wait would
    // return before the cancel message was read.
    EXPECT_EQ(messages.until_end(again, "cancelled").back(), "cancelled");
    EXPECT_EQ(s.send("DELETE", "/api/v1/player/renders/" + again).status, 404u);
    EXPECT_FALSE(any_part_file(s.media()));
}

TEST_F(PlayerRenderTest, TitlesBecomeOneSafeFileNameAndKeepTheirText) {
    write_sndfile_wav(s.media() / "odd.wav", stereo(1), kRate);
    put_file(s.data() / "tracks.json", R"j({"odd.wav": {"title": " AC/DC: Hymn\\tone"}})j");
    s.server.context().media->rescan(s.media());
    const auto id = order_job(s.id_of("odd.wav"), 1);
    EXPECT_EQ(messages.until_end(id).back(), "done");
    // In the file name the slash, colon and backslash each become "_" and the leading space is
    // dropped; the title keeps them all. The doubled backslash in the JSON stands for a single
    // one.
    const auto track = track_named("AC_DC_ Hymn_tone (+1).mp3");
    ASSERT_TRUE(track.is_object()) << s.tracks();
    EXPECT_EQ(track["title"], " AC/DC: Hymn\\tone (+1)");
    // A later scan still finds it under the job's title.
    s.server.context().media->rescan(s.media());
    // Being offered the track again after the rescan shows that it is still tied to its source and
    // shift.
    EXPECT_EQ(json::parse(order(s.id_of("odd.wav"), R"j({"semitones":1})j").body)["reuseTrackId"], track["id"]);
}

TEST_F(PlayerRenderTest, ALibraryFileIsNeverReplacedAndTwoJobsMayShareADestination) {
    // Tagged "Hymn" and rendered at +2, this file's own name is the new title's.
    ASSERT_TRUE(write_lame_mp3(s.media() / "Hymn (+2).mp3", {sine_wave(440, kRate, kRate)}, kRate));
    write_sndfile_wav(s.media() / "song.wav", stereo(1), kRate);
    write_sndfile_wav(s.media() / "song1.wav", stereo(1, 660, 770), kRate);
    put_file(s.data() / "tracks.json",
             R"j({"Hymn (+2).mp3": {"title": "Hymn"}, "song.wav": {"title": "Song"}, "song1.wav": {"title": "Song (+1)"}})j");
    s.server.context().media->rescan(s.media());
    // Taken before any order, so the comparison at the end would reveal a single changed byte.
    const auto original = file_text(s.media() / "Hymn (+2).mp3");

    const auto hymn = order_job(s.id_of("Hymn (+2).mp3"), 2);
    // Song at +2 and Song (+1) at +1 both make "Song (+2)".
    const auto first = order_job(s.id_of("song.wav"), 2);
    // The sources differ, so these are two jobs even though their titles, and so their
    // destinations, are the same.
    const auto second = order_job(s.id_of("song1.wav"), 1);
    EXPECT_NE(first, second);
    for (const auto& id : {hymn, first, second}) EXPECT_EQ(messages.until_end(id).back(), "done") << id;

    EXPECT_EQ(file_text(s.media() / "Hymn (+2).mp3"), original);
    // The wanted name belongs to the source file itself, so the render gets " (2)" in its file
    // name while its title stays without it.
    EXPECT_EQ(track_named("Hymn (+2) (2).mp3")["title"], "Hymn (+2)");
    EXPECT_EQ(track_named("Song (+2).mp3")["title"], "Song (+2)");
    auto out = decode_audio(s.media() / "Song (+2).mp3");
    ASSERT_TRUE(out);
    // Both sources are stereo and one second long, so these checks hold whichever job's audio ends
    // up under this name.
    EXPECT_EQ(out->channels, 2u);
    EXPECT_LE(out->frames() > std::size_t{kRate} ? out->frames() - kRate : kRate - out->frames(), kBlock);
    EXPECT_FALSE(any_part_file(s.media()));
}

}  // namespace
}  // namespace orvane::test
