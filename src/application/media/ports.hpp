#pragma once
// What the media service needs from the outside: a sound output, the track library and the
// place of track files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// How one offline render ended: with the file in place, cancelled, or failed with a message.
struct RenderOutcome {
    enum class Kind { Success, Cancelled, Failed };
    Kind kind = Kind::Success;
    std::string message;  // of a failure

    static RenderOutcome success() { return {}; }
    static RenderOutcome cancelled() { return {Kind::Cancelled, {}}; }
    static RenderOutcome failed(std::string message) { return {Kind::Failed, std::move(message)}; }
};

// Turns one track file into a pitch-shifted file at the destination. Blocks the calling thread
// for the whole render. `progress` gets fractions 0..1 that never decrease; `cancelled` is
// asked at fixed points and must be cheap. The destination never holds a partial file.
class PitchRenderer {
public:
    virtual ~PitchRenderer() = default;
    virtual RenderOutcome render(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 double semitones, const std::function<void(double)>& progress,
                                 const std::function<bool()>& cancelled) = 0;
};

}  // namespace orvane::app::media
