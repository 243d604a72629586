/*
 * Checks the listing of one folder for browsing and the choice of an audio MIME type by file name.
 * The listing test fills a temporary folder with wanted and unwanted entries and lists it under
 * several request paths. The request only shapes the returned paths; the folder read is the one
 * passed in.
 */
#include "infrastructure/audio/browse.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "infrastructure/audio/mime.hpp"
#include "infrastructure/temp_dir.hpp"

namespace orvane::infra::audio {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

TEST(ListAudioDir, FoldersAndTheSixListedKindsWithTheRequestPathExtended) {
    TempDir media;
    fs::create_directory(media / "live");
    fs::create_directory(media / ".hidden");
    write_file(media / "Hymn.FLAC", "12345");
    write_file(media / "b.mp3", "1");
    write_file(media / "c.opus", "1");  // scanned as a track, but not listed
    write_file(media / ".secret.mp3", "1");
    write_file(media / "notes.txt", "1");
    // The link points to a file that does not exist, so it must be left out.
    fs::create_symlink(media / "absent.mp3", media / "broken.mp3");
    // Modification times are reported in whole milliseconds: 1700000000 s and 123456789 ns become
    // 1700000000123, the rest being cut off.
    const struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (media / "b.mp3").c_str(), times, 0), 0);

    // An empty request gives paths starting with "/", and "live" gets the slash that "live/"
    // already has.
    for (const std::string request : {"", "live/", "live"}) {
        SCOPED_TRACE(request);
        auto listed = list_audio_dir(media.path(), request);
        std::map<std::string, app::media::LibraryEntry> by_name;
        for (auto& e : listed) by_name[e.name] = e;
        // Asserted before the lookups, because operator[] would add a missing name and change the
        // count.
        ASSERT_EQ(by_name.size(), 3u);
        const std::string prefix = request.empty() ? "/" : "live/";
        EXPECT_TRUE(by_name["live"].is_dir);
        EXPECT_EQ(by_name["live"].path, prefix + "live");
        EXPECT_EQ(by_name["live"].size, 0u);
        EXPECT_EQ(by_name["Hymn.FLAC"].extension, "flac");
        EXPECT_EQ(by_name["Hymn.FLAC"].size, 5u);
        EXPECT_EQ(by_name["Hymn.FLAC"].path, prefix + "Hymn.FLAC");
        EXPECT_EQ(by_name["b.mp3"].modified, 1700000000123u);
    }
    // A file or a missing folder gives an empty list, not an error.
    EXPECT_TRUE(list_audio_dir(media / "b.mp3", "").empty());
    EXPECT_TRUE(list_audio_dir(media / "absent", "").empty());
}

TEST(GuessAudioMime, ByLowerCaseExtension) {
    struct Case {
        const char* path;
        const char* mime;
    };
    // Unknown extensions, "opus" among them, fall back to audio/mpeg. So does ".flac", where the
    // leading dot begins the name and not an extension.
    const Case cases[] = {{"x.FLAC", "audio/flac"}, {"a/x.wav", "audio/wav"}, {"x.ogg", "audio/ogg"},
                          {"x.M4A", "audio/mp4"},   {"x.aac", "audio/aac"},   {"x.opus", "audio/mpeg"},
                          {"x.mp3", "audio/mpeg"},  {"x", "audio/mpeg"},      {".flac", "audio/mpeg"}};
    for (const auto& c : cases) EXPECT_EQ(guess_audio_mime(c.path), c.mime) << c.path;
}

}  // namespace
}  // namespace orvane::infra::audio
