/*
 * Sends playback commands to the output and mirrors their effect in the state kept in memory. A
 * command takes its guard from begin(), calls the output with the state lock free, then takes that
 * lock to record the result. tick and playback take no guard: they read the output between two
 * holds of the state lock and check the state again before storing the position. The track list
 * shares the state lock, and edits to it leave the command counters alone.
 */
#include "application/media/media_service.hpp"

#include <algorithm>

#include "domain/shared/overloaded.hpp"
#include "domain/shared/text.hpp"

namespace orvane::app::media {

using domain::media::Volume;

using domain::Overloaded;

MediaService::MediaService(std::shared_ptr<AudioOutput> audio, std::shared_ptr<TrackCatalog> catalog,
                           std::shared_ptr<TrackFiles> files, std::shared_ptr<EventPublisher> events,
                           std::shared_ptr<PitchRenderer> renderer, std::vector<Track> tracks)
    : audio_(std::move(audio)), catalog_(std::move(catalog)), files_(std::move(files)), events_(std::move(events)),
      renderer_(std::move(renderer)) {
    inner_.tracks = std::move(tracks);
}

// The member initialiser waits for the command lock before the body counts, so a waiting command
// is not yet in flight and `in_flight` is 0 or 1.
MediaService::Command::Command(MediaService& service) : service_(service), command_(service.command_) {
    std::lock_guard lock(service_.state_);
    ++service_.inner_.in_flight;
    ++service_.inner_.generation;
}

// Counting out moves the generation a second time, so one command takes it from, say, 4 to 6. A
// tick that noted 4 and finds nothing in flight afterwards still sees that a command came between.
MediaService::Command::~Command() {
    {
        std::lock_guard lock(service_.state_);
        --service_.inner_.in_flight;
        ++service_.inner_.generation;
    }
    // The command lock goes with command_, after the count.
}

// Publishing under the state lock keeps events in the order of the changes. The mutex is not
// recursive, so a publisher must not call back on the same thread into a method that takes it.
void MediaService::publish_locked(const PlaybackState& state) { events_->publish(PlayerChanged{state}); }

PlaybackState MediaService::play(const PlayRequest& request) {
    auto command = begin();
    // An empty device id counts as none: the output keeps its device.
    const bool device_given = request.device_id && !request.device_id->empty();
    if (device_given) audio_->set_output_device(*request.device_id);

    // Copied out of the list because rescan, remove_track and add_track take no command lock and
    // may change the list once the state lock is released.
    std::optional<Track> found;
    PlaybackState before;
    {
        std::lock_guard lock(state_);
        auto target = inner_.playback.resolve_track_id(request.track_id);
        auto it = std::find_if(inner_.tracks.begin(), inner_.tracks.end(),
                               [&](const Track& t) { return t.id == target; });
        if (it != inner_.tracks.end()) found = *it;
        before = inner_.playback;
    }
    // Without a requested volume the last one stays. The output and the state get the same value.
    const double volume = Volume::make(request.volume.value_or(before.volume)).value();

    if (!found) {
        (void)audio_->resume(volume);
        std::lock_guard lock(state_);
        auto& p = inner_.playback;
        p.is_playing = true;
        p.is_paused = false;
        p.volume = volume;
        publish_locked(p);
        return p;
    }

    auto path = files_->resolve(request.audio_directory, found->file_name);
    // A given position wins. Otherwise the loaded track goes on from its recorded time and another
    // track starts at 0: with "a" loaded at 42.5, playing "a" starts at 42.5 and "b" at 0.
    double start = 0.0;
    if (request.position) start = *request.position;
    else if (found->id == before.current_track_id) start = before.current_time;
    (void)audio_->play(path, before.pitch, start, volume);

    // Declared after `command`, so it is released first; the guard's destructor takes the same
    // lock and would otherwise deadlock.
    std::lock_guard lock(state_);
    inner_.playback.started(*found, device_given ? request.device_id : std::nullopt, start, volume);
    publish_locked(inner_.playback);
    return inner_.playback;
}

PlaybackState MediaService::control(const std::vector<PlayerAction>& actions) {
    auto command = begin();
    // Each action locks the state for itself, so a reader may see the list half applied, while the
    // event carries the state after the last action.
    for (const auto& item : actions) {
        std::visit(Overloaded{
                       [&](const PlayerAction::SetDevice& a) {
                           // Leaves just this visitor; the remaining actions still run.
                           if (a.id.empty()) return;
                           audio_->set_output_device(a.id);
                           std::lock_guard lock(state_);
                           inner_.playback.select_device(a.id);
                       },
                       [&](const PlayerAction::Pause&) {
                           audio_->pause();
                           const double position = audio_->position();
                           std::lock_guard lock(state_);
                           auto& p = inner_.playback;
                           p.is_playing = false;
                           p.is_paused = true;
                           // A reading of 0 keeps the earlier time: with 12.0 recorded, a reading
                           // of 12.4 replaces it and 0 does not.
                           if (position > 0) p.current_time = position;
                       },
                       [&](const PlayerAction::Stop&) {
                           audio_->stop();
                           std::lock_guard lock(state_);
                           auto& p = inner_.playback;
                           p.is_playing = false;
                           p.is_paused = false;
                           // The track stays loaded, so playing it again without a position starts
                           // from the beginning.
                           p.current_time = 0.0;
                       },
                       [&](const PlayerAction::Seek& a) {
                           (void)audio_->seek(a.seconds);
                           std::lock_guard lock(state_);
                           inner_.playback.current_time = a.seconds;
                       },
                       [&](const PlayerAction::SetPitch& a) {
                           audio_->set_pitch(a.semitones);
                           std::lock_guard lock(state_);
                           // Kept in the state because play hands this pitch to the output for the
                           // next track too.
                           inner_.playback.pitch = a.semitones;
                       },
                       [&](const PlayerAction::SetVolume& a) {
                           audio_->set_volume(a.value);
                           std::lock_guard lock(state_);
                           inner_.playback.volume = a.value;
                       },
                   },
                   item.action);
    }
    std::lock_guard lock(state_);
    publish_locked(inner_.playback);
    return inner_.playback;
}

std::optional<PlaybackState> MediaService::tick() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(state_);
        // Checked before the output is asked, so a paused or stopped player costs no device call.
        if (!inner_.playback.is_playing || inner_.in_flight != 0) return std::nullopt;
        generation = inner_.generation;
    }
    const bool playing = audio_->is_playing();
    const double position = playing ? audio_->position() : 0.0;

    std::lock_guard lock(state_);
    auto& p = inner_.playback;
    // A command may have run while the output was read; its result stands and this reading is
    // dropped.
    if (inner_.in_flight != 0 || inner_.generation != generation || !p.is_playing) return std::nullopt;
    // The track has ended: both flags clear and the time becomes 0, published once, as the next
    // tick returns at its first check. The track stays loaded.
    if (!playing) {
        p.is_playing = false;
        p.is_paused = false;
    }
    p.current_time = position;
    publish_locked(p);
    return p;
}

PlaybackState MediaService::playback() {
    bool playing = false;
    {
        std::lock_guard lock(state_);
        playing = inner_.playback.is_playing;
        if (!playing) return inner_.playback;
    }
    const double position = audio_->position();
    std::lock_guard lock(state_);
    // A pause or stop may have come between the two locks; its recorded time must not be
    // overwritten.
    if (inner_.playback.is_playing) inner_.playback.current_time = position;
    return inner_.playback;
}

PlaybackState MediaService::snapshot() const {
    std::lock_guard lock(state_);
    return inner_.playback;
}

std::vector<OutputDevice> MediaService::devices() { return audio_->devices(); }

std::vector<Track> MediaService::tracks() const {
    std::lock_guard lock(state_);
    return inner_.tracks;
}

void MediaService::rescan(const std::filesystem::path& media_dir) {
    // Scanned before locking, so readers get the old list while the folder is read.
    auto scanned = catalog_->scan(media_dir);
    std::lock_guard lock(state_);
    inner_.tracks = std::move(scanned);
}

void MediaService::reset() {
    auto command = begin();
    audio_->stop();
    std::lock_guard lock(state_);
    inner_.tracks.clear();
    inner_.playback = PlaybackState::initial();
}

std::optional<TrackRemoval> MediaService::remove_track(const std::string& id) {
    std::lock_guard lock(state_);
    auto& tracks = inner_.tracks;
    auto it = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == id; });
    if (it == tracks.end()) return std::nullopt;
    // Moved out before the erase destroys the element.
    TrackRemoval removal{std::move(*it), false};
    tracks.erase(it);
    // Runs after the erase, so the removed track does not count itself. With "a" and "b" both on
    // x.mp3, removing "a" gives false and then removing "b" gives true.
    removal.file_unused = std::none_of(tracks.begin(), tracks.end(),
                                       [&](const Track& t) { return t.file_name == removal.track.file_name; });
    return removal;
}

std::optional<PlaybackState> MediaService::release_track(const std::string& id) {
    auto command = begin();
    {
        std::lock_guard lock(state_);
        // Another track is loaded, or none: the output is left playing.
        if (inner_.playback.current_track_id != id) return std::nullopt;
    }
    audio_->stop();
    std::lock_guard lock(state_);
    auto& p = inner_.playback;
    // The state lock was free during the stop, so the id is compared again before anything is
    // cleared.
    if (p.current_track_id != id) return std::nullopt;
    p.current_track_id.clear();
    p.current_track_title.clear();
    p.is_playing = false;
    p.is_paused = false;
    p.current_time = 0.0;
    publish_locked(p);
    return p;
}

void MediaService::add_track(Track track) {
    std::lock_guard lock(state_);
    auto& tracks = inner_.tracks;
    // Erasing comes first, or the new track would go too. Adding "a" to [a, b, c] gives [b, c, a].
    std::erase_if(tracks, [&](const Track& t) { return t.id == track.id; });
    tracks.push_back(std::move(track));
}

Expected<Track, std::string> MediaService::upload_track(const UploadRequest& request) {
    // Without content nothing is written and the track is listed with size 0. A failed write
    // returns before the details are remembered or the list changes.
    if (!request.bytes.empty()) {
        if (auto failed = files_->store(request.audio_directory, request.file_name, request.bytes))
            return fail(std::move(*failed));
    }
    Track track;
    track.id = request.id;
    // A blank title falls back to the one made from the file name; artist and category fall back
    // only when absent, so an empty text is kept.
    track.title = request.title && !domain::is_blank(*request.title) ? *request.title
                                                                     : domain::media::default_title(request.file_name);
    track.artist = request.artist.value_or(std::string(domain::media::kUnknownArtist));
    track.category = request.category.value_or(std::string(domain::media::kDefaultCategory));
    track.file_name = request.file_name;
    track.linked_song_id = request.linked_song_id;
    track.file_size = request.bytes.size();
    track.duration = request.duration.value_or(kUploadDuration);
    if (request.remember) catalog_->remember(track);
    add_track(track);
    return track;
}

}  // namespace orvane::app::media
