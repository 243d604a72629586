/*
 * Checks how a folder of audio files becomes a list of tracks, and how stored details are laid
 * over it. A scan takes names from the folder and tags and durations from the files' content, with
 * fallbacks where these are missing. Overrides, keyed by file name, then replace some of the
 * scanned values. The last test joins both: remember writes an override to storage, and the next
 * scan applies it.
 */
#include "infrastructure/audio/catalog.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/audio_fixtures.hpp"

namespace orvane::infra::audio {
namespace {

namespace fs = std::filesystem;
using orvane::testing::write_tagged_mp3;
using orvane::testing::write_wav;
using test::TempDir;
using test::write_file;

TEST(ScanTracks, ListsAudioFilesWithTheirTagsAndDurationsSortedByLowerCaseName) {
    TempDir media, outside;
    write_wav(media / "A.wav", 16000);  // 2.0 s at 8 kHz
    ASSERT_TRUE(write_tagged_mp3(media / "b.mp3", 2.0, "  Amazing Grace  ", "Choir"));
    ASSERT_TRUE(write_tagged_mp3(media / "c.mp3", 1.0, "   ", ""));
    write_wav(media / "Song.MP3", 4000);  // WAV content under an MP3 name: the content decides
    write_file(media / "song.flac", "not audio at all");
    write_file(media / " .mp3", "x");
    write_file(media / "  My Song .mp3", "x");
    write_file(media / "notes.txt", "x");
    write_file(media / "cover.jpg", "x");
    // A directory is not a track, whatever its name.
    fs::create_directory(media / "album.mp3");
    write_wav(outside / "target.wav", 8000);
    // A link is listed with its target's duration when the target exists; the next one points
    // nowhere and is left out.
    fs::create_symlink(outside / "target.wav", media / "linked.wav");
    fs::create_symlink(outside / "missing.wav", media / "gone.mp3");
    write_file(media / "\xff.mp3", "x");  // not UTF-8
    // Files that would make a demuxer read other files: never opened as such.
    write_file(media / "evil.mp3", "ffconcat version 1.0\nfile 'A.wav'\n");
    // The playlist names A.wav, which is present and lasts 2 seconds. The expected duration of 0
    // shows that it was not followed.
    write_file(media / "list.wav", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nA.wav\n#EXT-X-ENDLIST\n");

    FfmpegLibrary ffmpeg;
    auto tracks = scan_tracks(ffmpeg, media.path());
    struct Want {
        const char* file;
        const char* title;
        const char* artist;
        double duration;
    };
    // Order follows the lower-case names, so "song.flac" comes before "Song.MP3", and two leading
    // spaces sort before a space and a dot. Without a usable title tag the file name without its
    // extension is used, and "track" when that is blank too.
    const Want want[] = {
        {"  My Song .mp3", "  My Song ", "Неизвестный исполнитель", 0.0},
        {" .mp3", "track", "Неизвестный исполнитель", 0.0},
        {"A.wav", "A", "Неизвестный исполнитель", 2.0},
        {"b.mp3", "  Amazing Grace  ", "Choir", 2.0},
        {"c.mp3", "c", "Неизвестный исполнитель", 1.0},
        {"evil.mp3", "evil", "Неизвестный исполнитель", 0.0},
        {"linked.wav", "linked", "Неизвестный исполнитель", 1.0},
        {"list.wav", "list", "Неизвестный исполнитель", 0.0},
        {"song.flac", "song", "Неизвестный исполнитель", 0.0},
        {"Song.MP3", "Song", "Неизвестный исполнитель", 0.5},
    };
    ASSERT_EQ(tracks.size(), std::size(want));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto& t = tracks[i];
        SCOPED_TRACE(t.file_name);
        EXPECT_EQ(t.file_name, want[i].file);
        EXPECT_EQ(t.title, want[i].title);
        EXPECT_EQ(t.artist, want[i].artist);
        // The tolerance is for MP3 lengths, which need not come out exact.
        EXPECT_NEAR(t.duration, want[i].duration, 0.1);
        EXPECT_EQ(t.id, domain::media::stable_track_id(t.file_name));
        EXPECT_EQ(t.category, "minus");
        EXPECT_EQ(t.pitch_semi, 0);
        EXPECT_FALSE(t.linked_song_id);
        // file_size follows links, so linked.wav must report the size of its target.
        EXPECT_EQ(t.file_size, fs::file_size(media / t.file_name));
    }
    EXPECT_EQ(tracks[2].duration, 2.0);  // a WAV's length is exact
}

TEST(ScanTracks, AMissingOrEmptyFolderHasNoTracks) {
    TempDir media;
    FfmpegLibrary ffmpeg;
    EXPECT_TRUE(scan_tracks(ffmpeg, media.path()).empty());
    // A folder that does not exist is treated like an empty one, without an error.
    EXPECT_TRUE(scan_tracks(ffmpeg, media / "absent").empty());
}

TEST(CollectTags, TheFirstNonBlankArtistAndTitleWin) {
    ProbeInfo info;
    // Keys match in either case. The blank "TITLE" is passed over, so the later "title" still
    // counts, and " Choir " keeps its spaces.
    collect_tags({{"album", "Hymns"}, {"TITLE", "  "}, {"artist", ""}, {"Artist", " Choir "}, {"title", "First"}},
                 info);
    // A second call on the same info does not replace values already found, so the order of calls
    // decides.
    collect_tags({{"title", "Second"}, {"artist", "Other"}}, info);
    EXPECT_EQ(info.title, "First");
    EXPECT_EQ(info.artist, " Choir ");
    ProbeInfo none;
    collect_tags({{"comment", "x"}}, none);
    EXPECT_FALSE(none.title);
    EXPECT_FALSE(none.artist);
}

TEST(ApplyTrackOverrides, OnlyUsableValuesReplaceScannedOnes) {
    auto scanned = [](std::string file, double duration) {
        return Track{domain::media::stable_track_id(file), "Scanned", "Scanned artist", "minus", file, std::nullopt,
                     1, duration, 0};
    };
    storage::TrackOverrides overrides;
    // The values are title, artist, category, duration and linked song; nullopt leaves the scanned
    // value alone.
    overrides["blank.mp3"] = {"   ", "", std::nullopt, std::nullopt, std::nullopt};
    overrides["measured.mp3"] = {"New", std::nullopt, "choir", 200.0, "song-1"};
    overrides["unmeasured.mp3"] = {std::nullopt, std::nullopt, std::nullopt, 200.0, std::nullopt};
    overrides["negative.mp3"] = {std::nullopt, std::nullopt, std::nullopt, -5.0, std::nullopt};
    // No scanned track has this name, so the result must still have five tracks: an override never
    // adds one.
    overrides["gone.mp3"] = {"Gone", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    auto out = apply_track_overrides({scanned("blank.mp3", 10), scanned("measured.mp3", 185.3),
                                      scanned("unmeasured.mp3", 0), scanned("negative.mp3", 0), scanned("x.mp3", 1)},
                                     overrides);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].title, "Scanned");  // a blank title is no title
    EXPECT_EQ(out[0].artist, "");        // but an empty artist is one
    EXPECT_EQ(out[1].title, "New");
    EXPECT_EQ(out[1].category, "choir");
    EXPECT_EQ(out[1].linked_song_id, "song-1");
    EXPECT_EQ(out[1].duration, 185.3);  // the measured duration stays
    EXPECT_EQ(out[2].duration, 200.0);
    // The stored -5.0 is rejected even though there is no measured duration to prefer.
    EXPECT_EQ(out[3].duration, 0.0);
    EXPECT_EQ(out[4], scanned("x.mp3", 1));
}

TEST(OverridingCatalog, RememberedDetailsComeBackOnEveryScanAndConcurrentWritesKeepEachOther) {
    TempDir data;
    auto storage = storage::Storage::open(data.path()).value();
    auto ffmpeg = std::make_shared<FfmpegLibrary>();
    OverridingCatalog catalog(storage, ffmpeg);
    // One byte of text has no measurable length, so the scan gives 0 and leaves room for a stored
    // duration.
    write_file(data / "unmeasured.mp3", "x");

    // The writers share one set of overrides. If remember did not keep its read, change and write
    // together, one thread could overwrite another's entry and fewer than 8 would remain.
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        // i is captured by value, because the loop changes it while the threads run.
        writers.emplace_back([&catalog, i] {
            Track t{"", "Title " + std::to_string(i), "Artist", "minus", "t" + std::to_string(i) + ".mp3", "song-" + std::to_string(i), 5, 0.0, 0};
            catalog.remember(t);
        });
    }
    // Joined before reading, so the count below sees every write finished.
    for (auto& w : writers) w.join();
    auto stored = storage->load_track_overrides();
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_EQ(stored["t3.mp3"], (storage::TrackOverride{"Title 3", "Artist", "minus", 0.0, "song-3"}));

    catalog.remember(Track{"", "Kept", "Me", "minus", "unmeasured.mp3", std::nullopt, 1, 215.5, 0});
    auto tracks = catalog.scan(data.path());
    // The folder holds one audio file. The overrides for t0.mp3 to t7.mp3 have no files and must
    // not appear.
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].title, "Kept");
    EXPECT_EQ(tracks[0].artist, "Me");
    EXPECT_EQ(tracks[0].duration, 215.5);

    // Without storage, remember keeps nothing and scan applies no overrides, so the title is the
    // file name again although "Kept" is still stored.
    OverridingCatalog plain(nullptr, ffmpeg);
    plain.remember(tracks[0]);
    EXPECT_EQ(plain.scan(data.path())[0].title, "unmeasured");
}

}  // namespace
}  // namespace orvane::infra::audio
