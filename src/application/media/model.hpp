#pragma once
// The orders the media service takes and the records it hands back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "domain/media/track.hpp"

namespace orvane::app::media {

using domain::media::Track;

// One playback command.
struct PlayerAction {
    struct Pause {};
    struct Stop {};
    struct Seek {
        double seconds = 0.0;
    };
    struct SetPitch {
        std::int32_t semitones = 0;
    };
    struct SetVolume {
        double value = 0.0;
    };
    struct SetDevice {
        std::string id;
    };
    std::variant<Pause, Stop, Seek, SetPitch, SetVolume, SetDevice> action;
};

// One play order. `audio_directory` is the "audioDirectory" setting as stored, possibly empty.
struct PlayRequest {
    std::optional<double> position;  // seconds
    std::optional<double> volume;
    std::string audio_directory;
    std::optional<std::string> track_id;
    std::optional<std::string> device_id;
};

struct OutputDevice {
    std::string id;
    std::string name;
    bool is_default = false;
    bool operator==(const OutputDevice&) const = default;
};

// A track taken out of the list; `file_unused` when no remaining track names the same file.
struct TrackRemoval {
    Track track;
    bool file_unused = false;
};

// A new track file and its details. `bytes` is a view of the upload's content (often the
// spooled request body, mapped) and must stay valid for the whole call.
struct UploadRequest {
    std::string file_name = "track.mp3";
    std::string_view bytes;
    std::string audio_directory;
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> category;
    std::optional<double> duration;
    std::optional<std::string> linked_song_id;
    bool remember = false;  // store the details in the overrides file
};

// One item of a media folder listing.
struct LibraryEntry {
    std::string name;
    std::string path;       // what a client sends back to browse into it or stream it
    std::string extension;  // lower case; empty for folders
    std::uint64_t size = 0;
    std::uint64_t modified = 0;  // ms since the Unix epoch
    bool is_dir = false;
    bool operator==(const LibraryEntry&) const = default;
};

}  // namespace orvane::app::media
