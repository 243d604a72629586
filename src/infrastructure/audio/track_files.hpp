#pragma once
// Where track files are found, where new ones go, and how an upload is put in place.
#include <filesystem>
#include <string>
#include <string_view>

#include "application/media/ports.hpp"

namespace orvane::infra::audio {

// The track's file: the first existing regular file of the audio setting's folder (the text
// used as it is), "data/audio", "server/data/audio" and the working directory; otherwise the
// path in the fallback folder ("server/data/audio" when "server/data" exists, else
// "data/audio"). A name that climbs or holds an unsafe segment gives the fallback folder's
// "invalid-track-name". Never fails; the path may not exist.
std::filesystem::path resolve_track_file(const std::string& audio_directory, const std::string& file_name);

// The file locator over the media folder of the data directory (or of the audio setting).
class HostTrackFiles final : public app::media::TrackFiles {
public:
    explicit HostTrackFiles(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

    std::filesystem::path resolve(const std::string& audio_directory, const std::string& file_name) override;
    // The media folder (created when missing) joined with the name; an unsafe name becomes
    // "invalid-" and its track id.
    std::filesystem::path destination(const std::string& audio_directory, const std::string& file_name) override;
    // Writes the bytes to a temporary beside the target (a name the scan skips), syncs it and
    // renames it over the target: readers holding the old file keep it whole, a link in the
    // target's place is replaced rather than written through, and a failure leaves the old file
    // as it was. The name must already be a safe single name.
    app::media::FailureText store(const std::string& audio_directory, const std::string& file_name,
                                  std::string_view bytes) override;

private:
    std::filesystem::path data_dir_;
};

}  // namespace orvane::infra::audio
