#pragma once
// The recording service: the running session, the take list, and the calls that start, split
// and stop takes, meter the input, trim, rename and remove takes. The take list is saved after
// every change. A take whose file the journal names is listed again at start-up when the
// process ended without stopping it.
//
// Locks, always taken in this order: control (start, split, stop, monitoring), persist, state.
// The state lock is never held while a port is called or another lock is taken.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "application/recording/ports.hpp"
#include "application/shared/clock.hpp"

namespace orvane::app::recording {

using domain::recording::RecordingSession;
using domain::recording::StartOutcome;
using domain::recording::StartRequest;

struct RecordingPorts {
    std::shared_ptr<AudioInput> input;
    std::shared_ptr<RecordingStore> store;
    std::shared_ptr<TrackTrimmer> trimmer;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<TelemetrySink> sink;
    std::shared_ptr<TakeJournal> journal;  // optional
};

class RecordingService {
public:
    // Loads the stored list; when it is empty, `initial` takes its place and is saved at once.
    // Reads the journal's entries; recover_unfinished() lists them.
    RecordingService(RecordingPorts ports, std::vector<RecordingTrack> initial);
    ~RecordingService();
    RecordingService(const RecordingService&) = delete;
    RecordingService& operator=(const RecordingService&) = delete;

    std::vector<InputDevice> devices();
    // A refused start changes nothing: an idle session stays idle (and the stopped report goes
    // out), a running one goes on.
    StartOutcome start(const StartRequest& request);
    // The id of the take now being recorded; the closed take is listed at once and the new one
    // gets a provisional entry, which its final entry replaces at stop.
    std::string split(const std::string& name);
    std::optional<RecordingTrack> stop();
    void start_monitoring(const std::optional<std::string>& device_id);
    void stop_monitoring();

    Expected<RecordingTrack, TrimError> trim(const std::string& id, const std::filesystem::path& source,
                                             double in_point, double out_point);
    std::optional<RecordingTrack> rename_track(const std::string& id, const std::string& name,
                                               const std::string& full_name);
    // Removes the entry without saving; the caller deletes the file, then calls persist().
    std::optional<RecordingTrack> remove_track(const std::string& id);
    std::optional<RecordingTrack> track(const std::string& id) const;
    std::vector<RecordingTrack> tracks() const;
    RecordingSession session() const;
    // Replaces the list and clears the session; the input is not touched.
    void reset(std::vector<RecordingTrack> tracks);
    void persist();

    // Lists the takes of the journal's entries: on a thread of its own when `background`, so
    // that start-up does not wait for long files to be read; else before returning.
    void recover_unfinished(bool background);
    // Waits until a background recovery has finished (tests, shutdown).
    void wait_for_recovery();

private:
    bool persist_saved();
    // The final entry of a take replaces the first entry with its id, or joins the end.
    void list_final(const Take& take);
    void list_provisional(const std::string& id, const std::string& name, const std::string& full_name);
    void on_rollover(const Take& closed, const SplitOutcome& next);
    void recover(std::vector<JournalEntry> entries);

    RecordingPorts ports_;
    std::mutex control_mu_;
    std::mutex persist_mu_;
    mutable std::mutex state_mu_;
    RecordingSession session_;
    std::vector<RecordingTrack> tracks_;

    std::vector<JournalEntry> unfinished_;
    std::thread recovery_;
};

}  // namespace orvane::app::recording
