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
#include "application/media/render_registry.hpp"
#include "application/shared/domain_event.hpp"
#include "application/shared/expected.hpp"
#include "domain/media/playback.hpp"

namespace orvane::app::media {

using domain::media::PlaybackState;

class MediaService : public std::enable_shared_from_this<MediaService> {
public:
    // The duration an uploaded track is listed with when none is given, until a scan measures it.
    static constexpr double kUploadDuration = 180.0;

    // Publishes nothing.
    MediaService(std::shared_ptr<AudioOutput> audio, std::shared_ptr<TrackCatalog> catalog,
                 std::shared_ptr<TrackFiles> files, std::shared_ptr<EventPublisher> events,
                 std::shared_ptr<PitchRenderer> renderer, std::vector<Track> tracks);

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

    // Render jobs: each renders on a thread of its own, at most kMaxConcurrentRenders at once.
    // The service must be shared (make_shared) to take orders.
    //
    // Answers the library track that already is the wanted transposition, the unfinished job of
    // the same track and shift, or a new queued job (published) whose thread has started. The
    // refusal's text otherwise.
    Expected<RenderOrder, std::string> request_render(const RenderRequest& request);
    // The jobs not yet ended (failed ones included), in creation order.
    std::vector<RenderJob> render_jobs() const;
    // Asks a queued or rendering job to stop, or ends a failed one; "render job {id} not found".
    Expected<Done, std::string> cancel_render(const std::string& job_id);

private:
    struct Inner {
        PlaybackState playback = PlaybackState::initial();
        std::vector<Track> tracks;
        std::uint64_t generation = 0;
        std::uint32_t in_flight = 0;
    };

    // Caller holds the state lock.
    void publish_locked(const PlaybackState& state);

    // The body of one render thread.
    static void run_render_job(std::shared_ptr<MediaService> self, RenderJob job, CancelFlag flag,
                               std::filesystem::path source, std::filesystem::path destination, Track track);
    // Applies a change to the job under the registry lock and publishes the copy after it.
    template <class Change>
    std::optional<RenderJob> update_job(const std::string& job_id, Change change);
    // Ends a job as Done or Cancelled: out of the registry, then published.
    void finish_job(const std::string& job_id, RenderState::Kind final_state);
    // Puts a job into Failed with the message; it stays listed.
    void fail_job(const std::string& job_id, const std::string& message);
    // Gives the scanned track of the file the job's title and the source's artist, category and
    // linked song, remembered as its override; false when the scan holds no such file.
    bool adopt_rendered_track(const std::string& file_name, const Track& source, const std::string& title);
    // Where the job's file goes: the title's file name, numbered past the names of library
    // files so that a render never replaces one.
    std::filesystem::path render_destination(const std::string& directory, const std::string& title,
                                             const std::vector<Track>& library);

    std::shared_ptr<AudioOutput> audio_;
    std::shared_ptr<TrackCatalog> catalog_;
    std::shared_ptr<TrackFiles> files_;
    std::shared_ptr<EventPublisher> events_;
    std::shared_ptr<PitchRenderer> renderer_;
    std::shared_ptr<RenderJobs> renders_ = std::make_shared<RenderJobs>();
    std::mutex command_;
    mutable std::mutex state_;
    Inner inner_;
};

}  // namespace orvane::app::media
