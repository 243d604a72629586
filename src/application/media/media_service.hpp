#pragma once
// The player's service: the playback state every screen shows, the track list of the media
// folder, and the order in which playback commands reach the output.
//
// Playback commands (play, control, release_track, reset) run one at a time under the command
// lock, which is always taken before the state lock. The state lock guards only memory and is
// held while a state event is published; the output and the library are called without it, so
// readers and the ticker never wait on a device or the disk. `in_flight` and `generation` let a
// tick skip while a command runs and drop a position read across a command's start or end.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "application/media/model.hpp"
#include "application/media/ports.hpp"
#include "application/shared/domain_event.hpp"
#include "application/shared/expected.hpp"
#include "domain/media/playback.hpp"

namespace orvane::app::media {

using domain::media::PlaybackState;

class MediaService {
public:
    // The duration an uploaded track is listed with when none is given, until a scan measures it.
    static constexpr double kUploadDuration = 180.0;

    // Publishes nothing.
    MediaService(std::shared_ptr<AudioOutput> audio, std::shared_ptr<TrackCatalog> catalog,
                 std::shared_ptr<TrackFiles> files, std::shared_ptr<EventPublisher> events, std::vector<Track> tracks);

    // The guard of one running command: holds the command lock and counts the command in.
    class Command {
    public:
        Command(Command&&) = delete;
        ~Command();

    private:
        friend class MediaService;
        explicit Command(MediaService& service);
        MediaService& service_;
        std::unique_lock<std::mutex> command_;
    };

    // Plays the requested (or the loaded) track; with no such track resumes whatever the output
    // holds. Publishes once; returns the state after the change.
    PlaybackState play(const PlayRequest& request);
    // Applies the actions in order and publishes once, even for an empty list.
    PlaybackState control(const std::vector<PlayerAction>& actions);
    // While playing: the output's position, published; the state when it changed.
    std::optional<PlaybackState> tick();
    // The state with a fresh position while playing; publishes nothing.
    PlaybackState playback();
    PlaybackState snapshot() const;
    std::vector<OutputDevice> devices();
    std::vector<Track> tracks() const;
    // Replaces the list by a new scan; the playback state stays and nothing is published.
    void rescan(const std::filesystem::path& media_dir);
    // Stops the output, back to the initial state with an empty list; publishes nothing.
    void reset();
    // Takes the track out of the list; playback is untouched even when it is the loaded one.
    std::optional<TrackRemoval> remove_track(const std::string& id);
    // When the track is the loaded one: stops the output, unloads it and publishes.
    std::optional<PlaybackState> release_track(const std::string& id);
    // Replaces every track of the same id and appends this one.
    void add_track(Track track);
    // Writes the file (when it has content), remembers its details when asked and lists it.
    // The failure text of the write; then nothing else has changed.
    Expected<Track, std::string> upload_track(const UploadRequest& request);

    Command begin() { return Command(*this); }

private:
    struct Inner {
        PlaybackState playback = PlaybackState::initial();
        std::vector<Track> tracks;
        std::uint64_t generation = 0;
        std::uint32_t in_flight = 0;
    };

    // Caller holds the state lock.
    void publish_locked(const PlaybackState& state);

    std::shared_ptr<AudioOutput> audio_;
    std::shared_ptr<TrackCatalog> catalog_;
    std::shared_ptr<TrackFiles> files_;
    std::shared_ptr<EventPublisher> events_;
    std::mutex command_;
    mutable std::mutex state_;
    Inner inner_;
};

}  // namespace orvane::app::media
