/*
 * Drives takes through the audio input and keeps the session and the take list in step with them.
 * Start, split and stop run one at a time under the control lock: each asks the input first, then
 * updates the shared state. Split, stop and a rollover then save the list, and release a closed
 * take from the journal only if that save succeeded, so a failed save leaves the journal entry in
 * place. The rollover handler and the recovery thread change the same list without the control
 * lock, relying on the persist and state locks.
 */
#include "application/recording/recording_service.hpp"

#include <algorithm>

#include "application/appearance/entry_list.hpp"
#include "domain/recording/naming.hpp"

namespace orvane::app::recording {

namespace {

// The report right after a take began, before the first measured block.
constexpr LevelReport kStartedReport{true, 0, -12.0, -18.0, 0.25};

// A take that a split opened is listed at once with these stand-in values until it ends.
constexpr double kProvisionalDuration = 120.0;
const std::vector<double> kProvisionalPeaks{0.1, 0.3, 0.5};

}  // namespace

RecordingService::RecordingService(RecordingPorts ports, std::vector<RecordingTrack> initial)
    : ports_(std::move(ports)) {
    tracks_ = ports_.store->load();
    if (tracks_.empty() && !initial.empty()) {
        tracks_ = std::move(initial);
        ports_.store->save(tracks_);
    }
    if (ports_.journal) unfinished_ = ports_.journal->unfinished();
    // Installed last, when the list and the journal's entries are already loaded, because a
    // rollover adds to that list. The lambda holds a bare `this`, so the handler must not outlive
    // the service.
    ports_.input->on_rollover([this](const Take& closed, const SplitOutcome& next) { on_rollover(closed, next); });
}

RecordingService::~RecordingService() {
    // The handler goes first, as it points at this object. The recovery thread uses the ports and
    // the list, so it is joined before they are destroyed; destroying a joinable std::thread would
    // also terminate the process.
    ports_.input->on_rollover(nullptr);
    wait_for_recovery();
}

std::vector<InputDevice> RecordingService::devices() { return ports_.input->devices(); }

StartOutcome RecordingService::start(const StartRequest& request) {
    std::lock_guard control(control_mu_);
    bool was_recording = session().is_recording;
    auto started = ports_.input->start(request.track_name, request.service_date, request.device_id,
                                       request.output_dir, ports_.sink);
    if (!started) {
        if (!was_recording) ports_.sink->publish(domain::recording::stopped_report());
        return {std::nullopt, started.error()};
    }
    {
        std::lock_guard state(state_mu_);
        session_.started(request.track_name, request.service_date);
    }
    ports_.sink->publish(kStartedReport);
    return {started.value(), std::nullopt};
}

std::string RecordingService::split(const std::string& name) {
    std::lock_guard control(control_mu_);
    auto outcome = ports_.input->split_track(name);
    auto now = ports_.clock->now_ms();
    std::string id;
    std::string full_name;
    std::optional<Take> closed;
    if (outcome) {
        id = outcome->take_id;
        full_name = outcome->file_name;
        closed = std::move(outcome->closed);
    } else {
        id = "rec-" + std::to_string(now);
    }
    {
        std::lock_guard state(state_mu_);
        session_.split(name);
        // Built here and not in the branch above because the service date belongs to the session,
        // which the state lock guards.
        if (full_name.empty()) full_name = domain::recording::wav_file_name(session_.service_date, name, now);
    }
    // The order keeps the list in recording order. Splitting a first take A into B gives A's final
    // entry, then B's provisional one, and stop() later replaces B in its place.
    if (closed) list_final(*closed);
    list_provisional(id, name, full_name);
    // persist_saved() stands first so that the list is saved even when there is no closed take or
    // no journal; the later conditions only decide the release.
    if (persist_saved() && closed && ports_.journal) ports_.journal->release(closed->id);
    return id;
}

std::optional<RecordingTrack> RecordingService::stop() {
    std::lock_guard control(control_mu_);
    auto stopped = ports_.input->stop();
    {
        // Cleared before the result is looked at, so the session ends up idle even when the input
        // returns no take.
        std::lock_guard state(state_mu_);
        session_.is_recording = false;
    }
    if (!stopped) {
        ports_.sink->publish(domain::recording::stopped_report());
        return std::nullopt;
    }
    list_final(*stopped);
    if (persist_saved() && ports_.journal) ports_.journal->release(stopped->id);
    return stopped->into_track();
}

void RecordingService::start_monitoring(const std::optional<std::string>& device_id) {
    std::lock_guard control(control_mu_);
    ports_.input->start_monitoring(device_id, ports_.sink);
}

void RecordingService::stop_monitoring() {
    std::lock_guard control(control_mu_);
    ports_.input->stop_monitoring();
}

Expected<RecordingTrack, TrimError> RecordingService::trim(const std::string& id, const std::filesystem::path& source,
                                                           double in_point, double out_point) {
    // The trimmer runs with no lock held, so the list stays usable meanwhile. The entry may be
    // removed during that time, which is why it is looked up only afterwards.
    auto trimmed = ports_.trimmer->trim(source, in_point, out_point);
    if (!trimmed) return fail(trimmed.error());
    RecordingTrack copy;
    {
        std::lock_guard state(state_mu_);
        auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == id; });
        if (it == tracks_.end()) return fail(TrimError{TrimError::Kind::NotFound, {}});
        it->in_point = in_point;
        it->out_point = out_point;
        // This flag also makes recover() leave the entry's duration, out point and peaks alone.
        it->is_trimmed = true;
        it->duration = trimmed->duration;
        copy = *it;
    }
    persist();
    return copy;
}

std::optional<RecordingTrack> RecordingService::rename_track(const std::string& id, const std::string& name,
                                                             const std::string& full_name) {
    RecordingTrack copy;
    {
        std::lock_guard state(state_mu_);
        auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == id; });
        if (it == tracks_.end()) return std::nullopt;
        it->name = name;
        it->full_name = full_name;
        copy = *it;
    }
    persist();
    return copy;
}

std::optional<RecordingTrack> RecordingService::remove_track(const std::string& id) {
    return appearance::take_first(tracks_, state_mu_, id);
}

std::optional<RecordingTrack> RecordingService::track(const std::string& id) const {
    std::lock_guard state(state_mu_);
    for (const auto& t : tracks_)
        if (t.id == id) return t;
    return std::nullopt;
}

std::vector<RecordingTrack> RecordingService::tracks() const {
    std::lock_guard state(state_mu_);
    return tracks_;
}

RecordingSession RecordingService::session() const {
    std::lock_guard state(state_mu_);
    return session_;
}

void RecordingService::reset(std::vector<RecordingTrack> tracks) {
    {
        std::lock_guard state(state_mu_);
        tracks_ = std::move(tracks);
        session_ = {};
    }
    persist();
}

void RecordingService::persist() { (void)persist_saved(); }

bool RecordingService::persist_saved() {
    // Taken before the copy, not just around the save. Otherwise one thread could copy 3 entries,
    // a second copy and save 4, and the first then overwrite the store with its older 3. The state
    // lock covers the copy alone, so readers do not wait for the store.
    std::lock_guard persist(persist_mu_);
    std::vector<RecordingTrack> copy;
    {
        std::lock_guard state(state_mu_);
        copy = tracks_;
    }
    return ports_.store->save(copy);
}

void RecordingService::list_final(const Take& take) {
    auto track = take.into_track();
    std::lock_guard state(state_mu_);
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == take.id; });
    if (it != tracks_.end())
        *it = std::move(track);
    else
        tracks_.push_back(std::move(track));
}

void RecordingService::list_provisional(const std::string& id, const std::string& name, const std::string& full_name) {
    RecordingTrack t;
    t.id = id;
    t.name = name;
    t.full_name = full_name;
    t.duration = kProvisionalDuration;
    t.in_point = 0.0;
    t.out_point = kProvisionalDuration;
    t.peaks = kProvisionalPeaks;
    std::lock_guard state(state_mu_);
    t.service_date = session_.service_date;
    tracks_.push_back(std::move(t));
}

// The next take inherits the closed take's name, and the session is left as it is.
void RecordingService::on_rollover(const Take& closed, const SplitOutcome& next) {
    list_final(closed);
    list_provisional(next.take_id, closed.name, next.file_name);
    if (persist_saved() && ports_.journal) ports_.journal->release(closed.id);
}

void RecordingService::recover_unfinished(bool background) {
    if (!ports_.journal || unfinished_.empty()) return;
    // Moving the entries out makes a second call return at once, so no entry is recovered twice.
    auto entries = std::move(unfinished_);
    unfinished_.clear();
    if (!background) {
        recover(std::move(entries));
        return;
    }
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier
    // recovery is joined first.
    wait_for_recovery();
    recovery_ = std::thread([this, entries = std::move(entries)]() mutable { recover(std::move(entries)); });
}

void RecordingService::wait_for_recovery() {
    if (recovery_.joinable()) recovery_.join();
}

void RecordingService::recover(std::vector<JournalEntry> entries) {
    std::vector<std::string> listed;
    std::vector<std::string> dropped;
    for (const auto& entry : entries) {
        auto take = ports_.journal->recover(entry);
        if (!take) {
            dropped.push_back(entry.id);
            continue;
        }
        // Locked per entry and only after the journal has done its work, so other callers can use
        // the list between entries.
        std::lock_guard state(state_mu_);
        auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == take->id; });
        if (it == tracks_.end()) {
            tracks_.push_back(take->into_track());
        } else if (!it->is_trimmed && it->full_name == take->file_name) {
            // The stand-in entry of a split-opened take, or the take itself: the file has the facts.
            it->duration = take->duration;
            // A provisional entry of 120 seconds whose file holds 95.5 gets 95.5 as both duration
            // and out point.
            it->out_point = take->duration;
            it->peaks = take->peaks;
        }
        listed.push_back(take->id);
    }
    // Dropped entries add nothing to the list, so their release need not wait for a save. The
    // listed ones are released only after the save below succeeds.
    for (const auto& id : dropped) ports_.journal->release(id);
    if (listed.empty()) return;
    if (!persist_saved()) return;
    for (const auto& id : listed) ports_.journal->release(id);
}

}  // namespace orvane::app::recording
