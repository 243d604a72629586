/*
 * Checks the values behind the track library and the player. A track's id is hashed from its file
 * name, and its default title and audio status come from splitting that name at the last dot.
 * Pitch refuses numbers outside its range, while Volume turns every tested input into a usable
 * level. PlaybackState takes a track in through started, and resolve_track_id later falls back to
 * that track.
 */
#include "domain/media/track.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/media/playback.hpp"

namespace orvane::domain::media {
namespace {

TEST(StableTrackId, IsTheFnv1a64HashOfTheNameBytes) {
    // Published FNV-1a 64 test vectors.
    EXPECT_EQ(stable_track_id(""), "tr-cbf29ce484222325");
    EXPECT_EQ(stable_track_id("a"), "tr-af63dc4c8601ec8c");
    EXPECT_EQ(stable_track_id("foobar"), "tr-85944171f73967e8");
    EXPECT_EQ(stable_track_id("Song.mp3"), stable_track_id("Song.mp3"));
    // The bytes are hashed as they are, without case folding, so names that differ only in case
    // get different ids.
    EXPECT_NE(stable_track_id("Song.mp3"), stable_track_id("song.mp3"));
}

TEST(FileNames, ExtensionsStemsAndDefaultTitles) {
    struct Case {
        const char* name;
        // No value means the name has no extension; an empty one means it ends in a dot, as "a."
        // does.
        std::optional<std::string_view> extension;
        bool audio;
        const char* title;
    };
    // ".mp3" has no stem and so no extension, but in " .mp3" the space counts as a stem: the
    // extension is read and the blank title becomes "track". Spaces around a title that is not
    // blank are kept.
    const Case cases[] = {
        {"Song.MP3", "MP3", true, "Song"},
        {"song.flac", "flac", true, "song"},
        {"a.b.Opus", "Opus", true, "a.b"},
        {"notes.txt", "txt", false, "notes"},
        {".mp3", std::nullopt, false, ".mp3"},  // a hidden name is all stem
        {"a.", "", false, "a"},
        {" .mp3", "mp3", true, "track"},  // a blank stem
        {"  My Song .mp3", "mp3", true, "  My Song "},
        {"noext", std::nullopt, false, "noext"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_file_name(c.name).extension, c.extension);
        EXPECT_EQ(has_audio_extension(c.name), c.audio);
        EXPECT_EQ(default_title(c.name), c.title);
    }
    for (const char* ext : {"mp3", "wav", "ogg", "oga", "m4a", "mp4", "aac", "wma", "flac", "opus", "WaV"})
        EXPECT_TRUE(is_audio_extension(ext)) << ext;
    for (const char* ext : {"", "txt", "json", "mp", "mp33", "mp3 "}) EXPECT_FALSE(is_audio_extension(ext)) << ext;
}

TEST(PlayerValues, PitchIsCheckedAtFullWidthAndVolumeIsClamped) {
    const std::int64_t accepted[] = {-6, 0, 6};
    for (auto v : accepted) EXPECT_EQ(Pitch::make(v)->semitones(), v);
    // 4294967298 is 2^32 + 2 and -4294967290 is -2^32 + 6. Cut to 32 bits they would become 2 and
    // 6 and pass, so the range check must come before any narrowing.
    const std::int64_t refused[] = {-7, 7, 4294967298, -4294967290, std::numeric_limits<std::int64_t>::min()};
    for (auto v : refused) EXPECT_FALSE(Pitch::make(v)) << v;

    struct Case {
        double in, out;
    };
    // Only finite numbers are clamped. NaN and both infinities give full volume, so negative
    // infinity ends at 1.0 and not at 0.0.
    const Case volumes[] = {{0.4, 0.4}, {1.7, 1.0}, {-1, 0.0}, {std::nan(""), 1.0},
                            {std::numeric_limits<double>::infinity(), 1.0},
                            {-std::numeric_limits<double>::infinity(), 1.0}};
    for (const auto& c : volumes) EXPECT_EQ(Volume::make(c.in).value(), c.out) << c.in;
}

TEST(PlaybackState, StartedLoadsTheTrackAndKeepsPitchAndDevice) {
    auto state = PlaybackState::initial();
    state.pitch = 3;
    Track track{"tr-1", "Hymn", "A", "minus", "hymn.mp3", std::nullopt, 10, 185.3, 0};
    // No device is named here, so the one from initial() stays selected; the second start names
    // one and replaces it.
    state.started(track, std::nullopt, 30.0, 0.5);
    EXPECT_TRUE(state.is_playing);
    EXPECT_FALSE(state.is_paused);
    EXPECT_EQ(state.current_track_id, "tr-1");
    EXPECT_EQ(state.current_track_title, "Hymn");
    EXPECT_EQ(state.duration, 185.3);
    EXPECT_EQ(state.current_time, 30.0);
    EXPECT_EQ(state.volume, 0.5);
    EXPECT_EQ(state.pitch, 3);
    EXPECT_EQ(state.selected_output_device_id, "soundcard-output-1");
    state.started(track, "soundcard-output-2", 0.0, 0.5);
    EXPECT_EQ(state.selected_output_device_id, "soundcard-output-2");

    EXPECT_EQ(state.resolve_track_id(std::nullopt), "tr-1");
    // An empty id is treated like a missing one and means the current track.
    EXPECT_EQ(state.resolve_track_id(""), "tr-1");
    EXPECT_EQ(state.resolve_track_id("tr-2"), "tr-2");
}

}  // namespace
}  // namespace orvane::domain::media
