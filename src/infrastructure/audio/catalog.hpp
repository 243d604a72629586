#pragma once
// The track library: the media folder scanned into tracks (tags and durations from the file
// headers), with the operator's stored edits of "tracks.json" laid over every scan.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/media/ports.hpp"
#include "domain/media/track.hpp"
#include "infrastructure/storage/storage.hpp"
#include "infrastructure/storage/track_override.hpp"

namespace orvane::infra::audio {

using domain::media::Track;

class FfmpegLibrary;

// What probing one file yields.
struct ProbeInfo {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    double duration = 0.0;  // seconds; 0 when unknown
};

// One metadata entry as the container names it.
struct Tag {
    std::string key;
    std::string value;
};

// Fills the title and the artist, each only while it is still empty and only from a value that
// is not blank (kept untrimmed): the first such value wins.
void collect_tags(const std::vector<Tag>& tags, ProbeInfo& info);

// Reads the container's header and metadata; an unreadable or unknown file gives an empty
// ProbeInfo, and so does every file while FFmpeg cannot be loaded.
ProbeInfo probe_file(FfmpegLibrary& ffmpeg, const std::filesystem::path& path);

// One level of the folder: every regular file (links followed) with a UTF-8 name and an audio
// extension becomes a track, in listing order with ids made unique by "_" suffixes, then
// sorted stably by the Unicode lower case of the name. Never fails.
std::vector<Track> scan_tracks(FfmpegLibrary& ffmpeg, const std::filesystem::path& dir);

// The stored edits laid over the scanned tracks, keyed by file name; same order.
std::vector<Track> apply_track_overrides(std::vector<Track> tracks, const storage::TrackOverrides& overrides);

// The library port over the storage's "tracks.json"; without a storage it scans plainly and
// remembers nothing. The storage's lock on the file keeps concurrent `remember`s from losing
// each other's entry.
class OverridingCatalog final : public app::media::TrackCatalog {
public:
    OverridingCatalog(std::shared_ptr<storage::Storage> storage, std::shared_ptr<FfmpegLibrary> ffmpeg)
        : storage_(std::move(storage)), ffmpeg_(std::move(ffmpeg)) {}
    std::vector<Track> scan(const std::filesystem::path& media_dir) override;
    void remember(const Track& track) override;

private:
    std::shared_ptr<storage::Storage> storage_;
    std::shared_ptr<FfmpegLibrary> ffmpeg_;
};

}  // namespace orvane::infra::audio
