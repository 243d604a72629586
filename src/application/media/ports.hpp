#pragma once
// What the media service needs from the outside: a sound output, the track library and the
// place of track files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/media/model.hpp"

namespace orvane::app::media {

// The result of a call that may fail: none, or the failure's text.
using FailureText = std::optional<std::string>;

// The sound output. The service serialises the changing calls; `position` and `is_playing` may
// come from the ticker at any time.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual std::vector<OutputDevice> devices() = 0;
    // Later playback uses that device.
    virtual void set_output_device(const std::string& id) = 0;
    virtual FailureText play(const std::filesystem::path& file, std::int32_t pitch, double start_seconds,
                             double volume) = 0;
    virtual void pause() = 0;
    // A paused track continues at that volume.
    virtual FailureText resume(double volume) = 0;
    virtual void stop() = 0;
    virtual FailureText seek(double seconds) = 0;
    virtual void set_volume(double volume) = 0;
    virtual void set_pitch(std::int32_t semitones) = 0;
    // Seconds into the loaded track.
    virtual double position() = 0;
    // True while the loaded track advances; false when idle, paused or played to its end.
    virtual bool is_playing() = 0;
};

// The media folder as a list of tracks, and the store of edited track details.
class TrackCatalog {
public:
    virtual ~TrackCatalog() = default;
    // Never fails: an unreadable folder is an empty list.
    virtual std::vector<Track> scan(const std::filesystem::path& media_dir) = 0;
    virtual void remember(const Track& track) = 0;
};

// Where track files live. `audio_directory` is the "audioDirectory" setting as stored.
class TrackFiles {
public:
    virtual ~TrackFiles() = default;
    // The path of an existing track file (it may not exist).
    virtual std::filesystem::path resolve(const std::string& audio_directory, const std::string& file_name) = 0;
    // Where a new file of that name goes.
    virtual std::filesystem::path destination(const std::string& audio_directory, const std::string& file_name) = 0;
    // Puts the bytes in place under the name, whole or not at all; the failure's text.
    virtual FailureText store(const std::string& audio_directory, const std::string& file_name,
                              std::string_view bytes) = 0;
};

}  // namespace orvane::app::media
