#pragma once
// What the recording service needs of the world: the capture input, the take list's store, the
// trimmer, the journal of unfinished take files, and the level reports' way to the clients.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "domain/recording/journal_entry.hpp"
#include "domain/recording/recording_track.hpp"

namespace orvane::app::recording {

using domain::recording::InputDevice;
using domain::recording::JournalEntry;
using domain::recording::LevelReport;
using domain::recording::RecordingTrack;
using domain::recording::Take;
using domain::recording::TrimError;
using domain::recording::TrimOutcome;

// Sends a level report to every connected client; never fails, never blocks for long.
class TelemetrySink {
public:
    virtual ~TelemetrySink() = default;
    virtual void publish(const LevelReport& report) = 0;
};

// What a split leaves behind: the take now being recorded (its id and the file actually opened)
// and the take that was closed for it.
struct SplitOutcome {
    std::string take_id;
    std::string file_name;
    std::optional<Take> closed;
};

// The capture input. Failures are human texts. Calls are serialised by the caller.
class AudioInput {
public:
    virtual ~AudioInput() = default;
    virtual std::vector<InputDevice> devices() = 0;
    // Begins a take; its id. A refused start leaves no session and no file behind.
    virtual Expected<std::string, std::string> start(const std::string& track_name, const std::string& service_date,
                                                     const std::optional<std::string>& device_id,
                                                     const std::filesystem::path& output_dir,
                                                     std::shared_ptr<TelemetrySink> sink) = 0;
    virtual Expected<Take, std::string> stop() = 0;
    // Opens the next take's file, then closes the current one. When the next file cannot be
    // opened, recording goes on in the current file and the split fails.
    virtual Expected<SplitOutcome, std::string> split_track(const std::string& name) = 0;
    virtual void start_monitoring(const std::optional<std::string>& device_id, std::shared_ptr<TelemetrySink> sink) = 0;
    virtual void stop_monitoring() = 0;

    // Told of each take that the input closed by itself because its file neared the WAV size
    // limit, with the take that goes on in a next file; called from the input's own thread.
    using RolloverListener = std::function<void(const Take& closed, const SplitOutcome& next)>;
    virtual void on_rollover(RolloverListener listener) = 0;
};

// The take list's home. `save` reports only whether the list was stored.
class RecordingStore {
public:
    virtual ~RecordingStore() = default;
    virtual std::vector<RecordingTrack> load() = 0;
    virtual bool save(const std::vector<RecordingTrack>& tracks) = 0;
};

class TrackTrimmer {
public:
    virtual ~TrackTrimmer() = default;
    virtual Expected<TrimOutcome, TrimError> trim(const std::filesystem::path& source, double in_point,
                                                  double out_point) = 0;
};

// The take files that were being written when the process last ended.
class TakeJournal {
public:
    virtual ~TakeJournal() = default;
    // The journal's entries; read once at start-up, before any take begins.
    virtual std::vector<JournalEntry> unfinished() = 0;
    // Repairs an entry's file and reads its duration and peaks; none (the entry dropped) when
    // the file is missing or not a WAV file. May take long: it reads the whole file.
    virtual std::optional<Take> recover(const JournalEntry& entry) = 0;
    // The take is listed and saved: its file needs no recovery any more.
    virtual void release(const std::string& take_id) = 0;
};

}  // namespace orvane::app::recording
