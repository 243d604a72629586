// Browsing and streaming the media folder through the running server.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/media/player_fixture.hpp"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Checks the browse and stream routes over HTTP against an in-process server, comparing status
// codes, headers and bodies with exact expectations. Three of the tests have the same small folder
// tree written before start-up, while the sparse-file test starts without one and makes its own
// file afterwards. File content comes from a repeating alphabet, so the bytes of a range can be
// computed with substr instead of being stored. Each test builds its own server, so the settings
// change in the last one does not reach the others.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

// Each entry stands for one rule: an upper-case extension, a deep folder, an empty file, and files
// that the root listing must leave out (notes.txt and the dot file).
void folders(const fs::path& media) {
    put_file(media / "live" / "Intro.MP3", "12345");
    put_file(media / "live" / "cover.jpg", "x");
    put_file(media / "a" / "b" / "c" / "x.wav", "x");
    put_file(media / "t.mp3", pattern(1000));
    put_file(media / "empty.flac", "");
    put_file(media / "notes.txt", "secret");
    put_file(media / ".hidden.mp3", "x");
}

TEST(PlayerFiles, BrowseListsOneLevelWithPathsToSendBack) {
    PlayerServer s(folders);
    auto root = s.get_json("/api/v1/player/fs/browse");
    EXPECT_EQ(root["currentPath"], "");
    EXPECT_TRUE(root["parentPath"].is_null());
    std::set<std::string> paths;
    // Collected into a set, so the order of the root listing is not fixed by this test.
    for (const auto& item : root["items"]) paths.insert(item["path"]);
    EXPECT_EQ(paths, (std::set<std::string>{"/a", "/empty.flac", "/live", "/t.mp3"}));

    auto live = s.get("/api/v1/player/fs/browse?path=live%2F");
    auto listing = nlohmann::ordered_json::parse(live.body);
    // The parameter comes back decoded but otherwise as sent, trailing slash included. The parent
    // "" means the root folder, whereas the root itself has a null parent.
    EXPECT_EQ(listing["currentPath"], "live/");
    EXPECT_EQ(listing["parentPath"], "");
    ASSERT_EQ(listing["items"].size(), 1u);
    auto item = listing["items"][0];
    EXPECT_EQ(keys_in_order(item),
              (std::vector<std::string>{"duration", "extension", "modified", "name", "path", "size", "type"}));
    // Compared as text because the JSON library treats 180 and 180.0 as equal numbers; only the
    // dump shows the decimal form.
    EXPECT_EQ(item["duration"].dump(), "180.0");
    EXPECT_EQ(item["extension"], "mp3");
    EXPECT_EQ(item["path"], "live/Intro.MP3");
    EXPECT_EQ(item["size"], 5);
    EXPECT_EQ(item["type"], "file");

    auto deep = s.get_json("/api/v1/player/fs/browse?path=a/b/c");
    EXPECT_EQ(deep["parentPath"], "a/b");
    EXPECT_EQ(deep["items"][0]["path"], "a/b/c/x.wav");
    auto folder = s.get_json("/api/v1/player/fs/browse?path=a")["items"][0];
    // The time is copied from the reply since it depends on the run. Comparing the whole object
    // shows that a directory has no size, extension or duration.
    EXPECT_EQ(folder, (json{{"modified", folder["modified"]}, {"name", "b"}, {"path", "a/b"}, {"type", "directory"}}));

    EXPECT_EQ(s.get_json("/api/v1/player/fs/browse?path=nowhere")["items"], json::array());
    // "a/./b" would stay inside the folder and is refused all the same: dot segments are rejected
    // wherever they lead.
    for (const char* bad : {"../etc", "live/../..", "a/./b"}) {
        auto refused = s.get(std::string("/api/v1/player/fs/browse?path=") + bad);
        EXPECT_EQ(refused.status, 403u) << bad;
        EXPECT_EQ(refused.body, R"({"error":"forbidden_path_traversal"})");
    }
}

TEST(PlayerFiles, StreamAnswersRangesAsTheClientAsks) {
    PlayerServer s(folders);
    const std::string body = pattern(1000);
    struct Case {
        const char* range;  // none when null
        unsigned status;
        std::size_t from, to;  // the bytes sent, inclusive
    };
    // An end past the file is clamped (900-5000 sends 900-999), and stray spaces and a plus sign
    // are tolerated. Several ranges give a 206 with the whole file. A suffix, reversed,
    // out-of-bounds or overflowing range is ignored and answered 200, not 416.
    const Case cases[] = {
        {nullptr, 200, 0, 999},       {"bytes=0-", 206, 0, 999},      {"bytes=100-199", 206, 100, 199},
        {"bytes=900-5000", 206, 900, 999}, {"bytes= +7 - 9 ", 206, 7, 9}, {"bytes=0-1,5-6", 206, 0, 999},
        {"bytes=-500", 200, 0, 999},  {"bytes=1000-", 200, 0, 999},   {"bytes=500-100", 200, 0, 999},
        {"items=0-10", 200, 0, 999},  {"Bytes=0-10", 200, 0, 999},    {"bytes=99999999999999999999-", 200, 0, 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range ? c.range : "no range");
        std::vector<std::pair<std::string, std::string>> headers;
        if (c.range) headers.emplace_back("Range", c.range);
        auto reply = s.get("/api/v1/player/fs/stream?path=t.mp3", headers);
        EXPECT_EQ(reply.status, c.status);
        // Both ends are inclusive, hence the + 1: 100-199 is 100 bytes.
        EXPECT_EQ(reply.body, body.substr(c.from, c.to + 1 - c.from));
        EXPECT_EQ(reply.header("Content-Type"), "audio/mpeg");
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(c.to + 1 - c.from));
        if (c.status == 206) {
            EXPECT_EQ(reply.header("Content-Range"),
                      "bytes " + std::to_string(c.from) + "-" + std::to_string(c.to) + "/1000");
            EXPECT_EQ(reply.header("Accept-Ranges"), "bytes");
            std::vector<std::string> order;
            for (const auto& [name, value] : reply.headers)
                if (name.starts_with("Content-") || name == "Accept-Ranges") order.push_back(name);
            EXPECT_EQ(order, (std::vector<std::string>{"Content-Type", "Content-Range", "Accept-Ranges",
                                                       "Content-Length"}));
        } else {
            EXPECT_FALSE(reply.header("Accept-Ranges"));
        }
    }
    // Even offset 0 lies outside an empty file, so the range is ignored and the answer is a plain
    // 200.
    auto empty = s.get("/api/v1/player/fs/stream?path=empty.flac", {{"Range", "bytes=0-"}});
    EXPECT_EQ(empty.status, 200u);
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(empty.header("Content-Type"), "audio/flac");
    // Keep-alive goes on after a file body.
    EXPECT_EQ(s.get("/api/v1/player/fs/stream?path=live/Intro.MP3").body, "12345");
}

TEST(PlayerFiles, RangesBeyondFourGibibytesOfASparseFile) {
    PlayerServer s;
    // No fill function was given, so the folder has to exist before open can create a file in it.
    fs::create_directories(s.media());
    const auto big = s.media() / "service.wav";
    // The marker starts at 4294967396. An offset cut to 32 bits would become 100, which lies in
    // the hole and reads as zeros, so the body check would fail.
    const std::uint64_t size = 5ull << 30, at = (4ull << 30) + 100;
    {
        int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Writing far past the end leaves a hole, and ftruncate then extends the file to 5 GiB
        // without writing data, so the test needs little disk space.
        ASSERT_EQ(::pwrite(fd, "tail-marker", 11, static_cast<off_t>(at)), 11);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        ::close(fd);
    }
    auto reply = s.get("/api/v1/player/fs/stream?path=service.wav",
                       {{"Range", "bytes=" + std::to_string(at) + "-" + std::to_string(at + 10)}});
    EXPECT_EQ(reply.status, 206u);
    EXPECT_EQ(reply.body, "tail-marker");
    EXPECT_EQ(reply.header("Content-Range"),
              "bytes " + std::to_string(at) + "-" + std::to_string(at + 10) + "/" + std::to_string(size));
    auto head = s.send("HEAD", "/api/v1/player/fs/stream?path=service.wav");
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.header("Content-Length"), std::to_string(size));
    EXPECT_EQ(head.header("Content-Type"), "audio/wav");
}

TEST(PlayerFiles, OnlyAudioFilesOfTheMediaFolderStream) {
    PlayerServer s(folders);
    const auto outside = s.data() / "outside.mp3";
    put_file(outside, "linked");
    fs::create_symlink(outside, s.media() / "linked.mp3");
    // A directory with an audio extension: the name alone must not make it streamable.
    fs::create_directory(s.media() / "folder.mp3");
    EXPECT_EQ(s.get("/api/v1/player/fs/stream?path=linked.mp3").body, "linked");  // links are followed

    // With the data directory as the media folder, its own files stay out of reach.
    auto put = send_json(s.port(), "PUT", "/api/v1/settings", json{{"audioDirectory", s.data().string()}}.dump());
    ASSERT_EQ(put.status, 200u);
    // At least one of these files must exist, or the 404 answers below would prove nothing about
    // refusing them.
    ASSERT_TRUE(fs::exists(s.data() / "devices.json") || fs::exists(s.data() / "settings.json"));
    for (const char* path : {"devices.json", "settings.json", "orvane.db", "audio/notes.txt", "audio", "",
                             "audio/missing.mp3", "audio/folder.mp3"}) {
        auto reply = s.get(std::string("/api/v1/player/fs/stream?path=") + path);
        EXPECT_EQ(reply.status, 404u) << path;
        EXPECT_EQ(reply.body, R"({"error":"not_found"})") << path;
    }
    // The counterpart to the refusals: audio below the new root still streams, now with the
    // "audio/" prefix.
    EXPECT_EQ(s.get("/api/v1/player/fs/stream?path=audio/t.mp3").status, 200u);
    auto climbing = s.get("/api/v1/player/fs/stream?path=../outside.mp3");
    EXPECT_EQ(climbing.status, 403u);
    EXPECT_EQ(climbing.body, R"({"error":"forbidden_path_traversal"})");
}

}  // namespace
}  // namespace orvane::test
