// Track uploads through the running server: multipart forms and raw bodies, their limits, and
// refusals and failures that leave the media folder as it was.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "domain/media/track.hpp"
#include "host/http/json_body.hpp"
#include "host/media/player_fixture.hpp"
#include "host/routes/player_routes.hpp"
#include "support/form_body.hpp"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using domain::media::stable_track_id;

// One form part in short. An absent file_name does not by itself make a part a text field: the "no
// file name" case below expects such a part to be stored as a track.
struct Part {
    std::string name;
    std::optional<std::string> file_name;
    std::string content;
};

// Goes with bodies built by form(). The boundary named in the header has to be the one the body is
// cut with, or the form can't be parsed.
const std::pair<std::string, std::string> kFormType{"Content-Type", kFormContentType};

// Passes the parts to form_body with the third FormPart field left empty. With closed false the
// body stays unfinished, which the limits test uses for a form cut off midway.
std::string form(const std::vector<Part>& parts, bool closed = true) {
    std::vector<FormPart> form;
    for (const auto& p : parts) form.push_back({p.name, p.file_name, std::nullopt, p.content});
    return form_body(form, closed);
}

Reply upload_form(PlayerServer& s, const std::vector<Part>& parts) {
    return s.send("POST", "/api/v1/player/tracks/upload", form(parts), {kFormType});
}

// The query is appended as it stands, so callers bring their own "?" and percent-encoding. The
// audio content type keeps the body from being read as a form.
Reply upload_raw(PlayerServer& s, const std::string& query, const std::string& body) {
    return s.send("POST", "/api/v1/player/tracks/upload" + query, body, {{"Content-Type", "audio/mpeg"}});
}

// Everything an upload may change: the folder's files, "tracks.json" and the list.
std::string disk_and_list(PlayerServer& s) {
    // The result is one string, so a test can take it before a request and compare it afterwards.
    // An added, removed or altered file shows up as a difference.
    std::string out;
    // With an error code the iterator's constructor does not throw on a folder it can't open; the
    // loop then runs zero times.
    std::error_code ec;
    // Directory order is unspecified. The set sorts the names, so two calls over the same files
    // give the same text.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(s.media(), ec)) names.insert(e.path().filename().string());
    for (const auto& n : names) out += n + "=" + file_text(s.media() / n) + ";";
    // The list is asked from the server rather than read from disk, so a change held only in its
    // memory is noticed too.
    return out + "|" + file_text(s.data() / "tracks.json") + "|" + s.get("/api/v1/player/tracks").body;
}

// Sends only a request head that declares a body of `length` bytes; the answer as text.
std::string declare_body(std::uint16_t port, const std::string& head_fields, std::uint64_t length) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without a connection the answer is empty, and the callers' searches for a status or body
    // then fail.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "";
    }
    // Content-Length follows head_fields directly, so each field in it must end with its own CRLF;
    // an empty string is fine. MSG_NOSIGNAL on the send keeps a connection closed early by the
    // server from killing the test process with SIGPIPE.
    std::string head = "POST /api/v1/player/tracks/upload HTTP/1.1\r\nHost: 127.0.0.1\r\n" + head_fields +
                       "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    (void)::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // The write side is shut by now, so the server can't wait for body bytes that never come. The
    // answer may arrive in several pieces, so reading goes on until the server closes the
    // connection or recv fails.
    std::string answer;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

// Seeds the media folder, so tests can tell an existing entry from an uploaded one and see the
// order between them.
void one_old_track(const fs::path& media) { put_file(media / "old.mp3", "old"); }

TEST(Upload, AMultipartFileWithDetailsIsStoredRememberedAndListed) {
    PlayerServer s(one_old_track);
    auto reply = upload_form(s, {{"file", "My Song.mp3", "ID3abc"}, {"title", std::nullopt, "Amazing Grace"}});
    ASSERT_EQ(reply.status, 201u) << reply.body;
    // The id of a form upload follows from the file name alone, so the test can work it out
    // without reading the reply.
    const auto id = stable_track_id("My Song.mp3");
    // The body is compared as text, so key order and number format count as well: keys are sorted
    // and the duration is written 180.0. Artist, category and duration were not sent and show
    // their defaults; fileSize 6 is the length of "ID3abc".
    EXPECT_EQ(reply.body, R"({"success":true,"track":{"artist":"Неизвестный исполнитель","category":"minus",)"
                          R"("duration":180.0,"fileName":"My Song.mp3","fileSize":6,"id":")" + id +
                              R"(","pitchSemi":0,"title":"Amazing Grace",)"
                              R"("url":"/api/v1/player/fs/stream?path=My Song.mp3"},"trackId":")" + id + R"("})");
    EXPECT_EQ(file_text(s.media() / "My Song.mp3"), "ID3abc");
    // Details are stored under the file name. The whole object is compared, so an extra or missing
    // field fails the test.
    auto stored = json::parse(file_text(s.data() / "tracks.json"));
    EXPECT_EQ(stored["My Song.mp3"], (json{{"title", "Amazing Grace"}, {"artist", "Неизвестный исполнитель"},
                                           {"category", "minus"}, {"duration", 180.0}}));
    // The seeded track comes first and the upload is added at the end.
    auto list = s.tracks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back()["id"], id);
    EXPECT_EQ(list.back()["title"], "Amazing Grace");
}

TEST(Upload, FormPartsAndWhatTheyGive) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::string file_name, title;
        double duration;
        std::optional<std::string> written;  // the file's content; none when nothing is written
        // The song id expected in the reply, or none when the track must not carry one.
        std::optional<std::string> linked;
    };
    // A duration counts only when it is a positive, finite decimal number; spaces around it and a
    // plus sign are allowed, so "+2e2" gives 200. The text "0x10" is not taken as 16 but falls
    // back to 180, as do "0", "-5", "abc" and "inf". Of several file parts the later one wins,
    // unless it is empty and has no file name. A form with details only is still accepted and
    // remembered under track.mp3, with no file written.
    const std::vector<Case> cases = {
        {"no file name", {{"file", std::nullopt, "abc"}}, "track.mp3", "track", 180.0, "abc", {}},
        {"a blank title", {{"f", "x.mp3", "abc"}, {"title", {}, "  "}}, "x.mp3", "x", 180.0, "abc", {}},
        {"duration 0", {{"f", "x.mp3", "a"}, {"duration", {}, "0"}}, "x.mp3", "x", 180.0, "a", {}},
        {"duration -5", {{"f", "x.mp3", "a"}, {"duration", {}, "-5"}}, "x.mp3", "x", 180.0, "a", {}},
        {"duration abc", {{"f", "x.mp3", "a"}, {"duration", {}, "abc"}}, "x.mp3", "x", 180.0, "a", {}},
        {"duration inf", {{"f", "x.mp3", "a"}, {"duration", {}, "inf"}}, "x.mp3", "x", 180.0, "a", {}},
        {"duration 0x10", {{"f", "x.mp3", "a"}, {"duration", {}, "0x10"}}, "x.mp3", "x", 180.0, "a", {}},
        {"duration 215.5", {{"f", "x.mp3", "a"}, {"duration", {}, " 215.5 "}}, "x.mp3", "x", 215.5, "a", {}},
        {"duration +2e2", {{"f", "x.mp3", "a"}, {"duration", {}, "+2e2"}}, "x.mp3", "x", 200.0, "a", {}},
        {"the later file part", {{"a", "one.mp3", "first"}, {"b", "two.wav", "second"}}, "two.wav", "two", 180.0,
         "second", {}},
        {"an empty later part", {{"a", "one.mp3", "first"}, {"b", std::nullopt, ""}}, "one.mp3", "one", 180.0,
         "first", {}},
        {"details only", {{"title", {}, "Psalm"}, {"linked_song_id", {}, " s-1 "}}, "track.mp3", "Psalm", 180.0,
         std::nullopt, "s-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server, since many reuse x.mp3 and a file left by one case would
        // satisfy the checks of the next.
        PlayerServer s;
        auto reply = upload_form(s, c.parts);
        ASSERT_EQ(reply.status, 201u) << reply.body;
        auto track = json::parse(reply.body)["track"];
        EXPECT_EQ(track["fileName"], c.file_name);
        EXPECT_EQ(track["title"], c.title);
        EXPECT_EQ(track["duration"], c.duration);
        // A form that brings no file reports size 0 rather than leaving the field out.
        EXPECT_EQ(track["fileSize"], c.written ? c.written->size() : 0);
        // The default is a null value, so a missing linkedSongId and a null one both count as no
        // link.
        EXPECT_EQ(track.value("linkedSongId", json()), c.linked ? json(*c.linked) : json());
        EXPECT_EQ(fs::exists(s.media() / c.file_name), c.written.has_value());
        if (c.written) EXPECT_EQ(file_text(s.media() / c.file_name), *c.written);
        EXPECT_TRUE(json::parse(file_text(s.data() / "tracks.json")).contains(c.file_name));  // remembered
    }
}

TEST(Upload, AnOverwriteReplacesTheFileWholeAndItsListEntry) {
    PlayerServer s(one_old_track);
    ASSERT_EQ(upload_form(s, {{"file", "a.mp3", "first"}}).status, 201u);
    ASSERT_EQ(upload_form(s, {{"file", "b.mp3", "b"}}).status, 201u);
    // Opened before the overwrite, so this descriptor stays on the first version of the file.
    int reader = ::open((s.media() / "a.mp3").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(upload_form(s, {{"file", "a.mp3", "second version"}}).status, 201u);
    char buf[32] = {};
    // Five bytes is the length of "first". Had the upload written into the same file, the read
    // would return the 14 bytes of "second version".
    EXPECT_EQ(::pread(reader, buf, sizeof buf, 0), 5);
    EXPECT_EQ(std::string(buf), "first");  // whoever holds the old file keeps it whole
    ::close(reader);
    EXPECT_EQ(file_text(s.media() / "a.mp3"), "second version");
    auto list = s.tracks();
    // Three entries, not four: the second upload of a.mp3 replaces its earlier entry. The new one
    // goes to the end, so the order is old, b, a.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["fileName"], "b.mp3");
    EXPECT_EQ(list[2]["fileName"], "a.mp3");
    EXPECT_EQ(list[2]["fileSize"], 14);
}

TEST(Upload, ARawBodyIsNamedByTheQuery) {
    PlayerServer s(one_old_track);
    auto reply = upload_raw(s, "?filename=Hymn%2012.mp3", "raw bytes");
    ASSERT_EQ(reply.status, 201u) << reply.body;
    // Raw uploads share this one fixed id, unlike form uploads, whose id comes from the file name.
    // The list checks below depend on it.
    EXPECT_EQ(json::parse(reply.body)["trackId"], "tr-new-uploaded");
    EXPECT_EQ(file_text(s.media() / "Hymn 12.mp3"), "raw bytes");
    EXPECT_FALSE(fs::exists(s.data() / "tracks.json"));  // a raw upload remembers nothing

    ASSERT_EQ(upload_raw(s, "?title=x&filename=a%2Fb.mp3", "b").status, 201u);  // only %20 is decoded
    EXPECT_EQ(file_text(s.media() / "a%2Fb.mp3"), "b");
    // Here the name comes from "name" instead of "filename", and the target is the seeded file,
    // which is overwritten.
    ASSERT_EQ(upload_raw(s, "?name=old.mp3", "newer").status, 201u);
    auto list = s.tracks();
    ASSERT_EQ(list.size(), 2u);  // the second and third replaced the first's entry
    // Entries are replaced by id, not by file name. The seeded track keeps its own entry even
    // though the raw upload now names the same file, so old.mp3 stands behind both.
    EXPECT_EQ(list[0]["id"], stable_track_id("old.mp3"));
    EXPECT_EQ(list[1]["id"], "tr-new-uploaded");
    EXPECT_EQ(list[1]["fileName"], "old.mp3");
    EXPECT_EQ(list[1]["title"], "old");
}

TEST(Upload, RefusalsComeBeforeAnyWrite) {
    PlayerServer s(one_old_track);
    // Taken once before the first request; every refusal is measured against this same state.
    const std::string unchanged = disk_and_list(s);
    struct Case {
        const char* name;
        // A function, so that the request goes out inside the loop, under its own trace and just
        // before its own checks.
        std::function<Reply()> send;
        unsigned status;
        std::string body;
    };
    const std::string too_large = R"({"error":"upload_too_large","message":"тело загрузки больше 50 МиБ или оборвано","success":false})";
    // The query cases show that "title" and "name" can supply the file name as well as "filename",
    // and that a good name earlier in the query does not save a bad one after it. Names in form
    // parts meet the same rule and get the same answer.
    const std::vector<Case> cases = {
        {"an empty name", [&] { return upload_raw(s, "?filename=", "x"); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a climbing name", [&] { return upload_raw(s, "?filename=..", "x"); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a settings file", [&] { return upload_raw(s, "?filename=settings.json", "x"); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a hidden shell file", [&] { return upload_raw(s, "?title=.bashrc", "x"); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a later bad name", [&] { return upload_raw(s, "?name=x.mp3&filename=notes.txt", "x"); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a form file name that climbs", [&] { return upload_form(s, {{"file", "../x.mp3", "x"}}); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a form file name of no audio", [&] { return upload_form(s, {{"file", "devices.json", "x"}}); }, 400, R"({"error":"invalid_file_name","success":false})"},
        {"a form without a boundary",
         [&] { return s.send("POST", "/api/v1/player/tracks/upload", "x", {{"Content-Type", "multipart/form-data"}}); },
         400, R"({"error":"invalid_multipart","message":"Invalid `boundary` for `multipart/form-data` request","success":false})"},
        {"a broken form", [&] { return s.send("POST", "/api/v1/player/tracks/upload", "--other\r\n", {kFormType}); },
         400, R"({"error":"multipart_error","message":"Error parsing `multipart/form-data` request","success":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = c.send();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        // Checked after each case rather than once at the end, so a write is blamed on the request
        // that caused it.
        EXPECT_EQ(disk_and_list(s), unchanged);
    }

    // Bodies declared over the route's 100 MiB get the JSON refusal, never the plain-text one.
    auto form_answer = declare_body(s.port(), "Content-Type: " + kFormContentType + "\r\n",
                                    (100u << 20) + 1);
    // The answer is the raw response, status line and headers included, so the checks search it
    // for fragments.
    EXPECT_NE(form_answer.find("413"), std::string::npos) << form_answer;
    EXPECT_NE(form_answer.find(R"({"error":"multipart_error","message":"Error parsing `multipart/form-data` request","success":false})"),
              std::string::npos)
        << form_answer;
    // Without a Content-Type the request takes the raw path, so the same declared length of
    // 104857601 bytes gets upload_too_large instead of multipart_error.
    auto raw_answer = declare_body(s.port(), "", (100u << 20) + 1);
    EXPECT_NE(raw_answer.find(too_large), std::string::npos) << raw_answer;
    EXPECT_EQ(disk_and_list(s), unchanged);
}

// Bodies at the limits, handed to the route as the server leaves them.
TEST(Upload, LimitsAsTheRouteSeesThem) {
    PlayerServer s;
    auto& ctx = s.server.context();
    // Built from the running server's own context, so files written through this router land in
    // s.media(). Calling it directly allows body states to be set by hand that are awkward to
    // produce over a socket.
    auto router = host::routes::player_router({ctx.media, ctx.host, ctx.storage, ctx.data_dir});
    // Fills in everything except the body. Each case then sets body, body_error or body_file
    // itself.
    auto upload = [&](std::string query, std::string content_type) {
        host::http::HttpRequest req;
        req.method = "POST";
        req.path = "/api/v1/player/tracks/upload";
        req.query = std::move(query);
        req.target = req.path + "?" + req.query;
        req.headers.add("Content-Type", std::move(content_type));
        return req;
    };

    // A form whose file part the limit cut off.
    auto cut = upload("", kFormContentType);
    cut.body = form({{"file", "a.mp3", "abc"}}, false);
    // The limit is reported in this field, not by the body's length, which is tiny here. The
    // answer is upload_read_failed, distinct from the multipart_error given for a form that merely
    // doesn't parse.
    cut.body_error = host::http::BodyError::TooLarge;
    auto reply = router.handle(cut);
    EXPECT_EQ(reply.status, 413u);
    EXPECT_EQ(reply.body, R"({"error":"upload_read_failed","message":"Error parsing `multipart/form-data` request","success":false})");

    // A raw body one byte over 50 MiB, spooled to disk (sparse here).
    const auto spooled = s.data() / "spooled.part";
    {
        // Creates an empty file that resize_file then stretches to 52428801 bytes, so no 50 MiB of
        // data has to be written.
        std::ofstream(spooled).close();
        fs::resize_file(spooled, (50u << 20) + 1);
    }
    auto raw = upload("filename=big.mp3", "audio/mpeg");
    raw.body_file = spooled;
    reply = router.handle(raw);
    EXPECT_EQ(reply.status, 413u);
    EXPECT_EQ(reply.body, R"({"error":"upload_too_large","message":"тело загрузки больше 50 МиБ или оборвано","success":false})");
    // One byte less, 52428800, and the same request object passes: the limit itself is still
    // allowed.
    fs::resize_file(spooled, 50u << 20);
    EXPECT_EQ(router.handle(raw).status, 201u);  // exactly 50 MiB is taken
    EXPECT_EQ(fs::file_size(s.media() / "big.mp3"), 50u << 20);
    // The cut form above had a readable part named a.mp3, and even so nothing of it was stored.
    EXPECT_FALSE(fs::exists(s.media() / "a.mp3"));
}

TEST(Upload, AFailedWriteAnswers500AndChangesNothing) {
    PlayerServer s(one_old_track);
    // The name itself is acceptable, so the request gets past the name checks and fails only when
    // the file is to be put in place.
    fs::create_directories(s.media() / "taken.mp3");  // a folder in the target's place
    // Taken after the folder is made, so that the folder belongs to the expected state.
    const std::string unchanged = disk_and_list(s);
    auto reply = upload_form(s, {{"file", "taken.mp3", "new"}, {"title", {}, "T"}});
    EXPECT_EQ(reply.status, 500u);
    auto body = json::parse(reply.body);
    EXPECT_EQ(body["error"], "write_failed");
    EXPECT_EQ(body["success"], false);
    // Only this fragment of the system's error text is checked.
    EXPECT_NE(body["message"].get<std::string>().find("os error"), std::string::npos);
    // Covers leftovers in the media folder as well as the title "T", which must not be remembered
    // for a file that was never stored.
    EXPECT_EQ(disk_and_list(s), unchanged);
}

}  // namespace
}  // namespace orvane::test
