#pragma once
// The records of recording: one entry of the take list, what the input hands back when a take
// ends, the running session, and the level reports that clients see.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::domain::recording {

// One entry of the take list; times in seconds.
struct RecordingTrack {
    std::string id;            // "rec-" and a UUID for recorded takes
    std::string service_date;  // normally YYYY-MM-DD
    std::string name;          // as the operator gave it
    std::string full_name;     // file name inside the recordings directory
    double duration = 0.0;
    double in_point = 0.0;
    double out_point = 0.0;
    bool is_trimmed = false;
    std::optional<std::string> audio_url;  // absent for recorded takes
    std::vector<double> peaks;             // waveform points in 0..1

    bool operator==(const RecordingTrack&) const = default;
};

// A take that the input closed.
struct Take {
    std::string id;
    std::string name;
    std::string file_name;
    std::string service_date;
    std::filesystem::path path;
    std::vector<double> peaks;
    double duration = 0.0;

    // Untrimmed, out point at the end, no audio URL; the path is dropped.
    RecordingTrack into_track() const;
};

struct RecordingSession {
    std::string name;
    std::string service_date;
    bool is_recording = false;

    void started(std::string take_name, std::string date) {
        name = std::move(take_name);
        service_date = std::move(date);
        is_recording = true;
    }
    void split(std::string take_name) { name = std::move(take_name); }
};

struct StartRequest {
    std::string track_name;
    std::string service_date;
    std::optional<std::string> device_id;
    std::filesystem::path output_dir;
};

// Exactly one of the two is present.
struct StartOutcome {
    std::optional<std::string> track_id;
    std::optional<std::string> error;
};

struct InputDevice {
    std::string id;
    std::string name;  // readable
    std::uint32_t channels = 2;

    bool operator==(const InputDevice&) const = default;
};

struct TrimOutcome {
    std::filesystem::path path;
    std::vector<double> waveform;
    double duration = 0.0;
};

struct TrimError {
    enum class Kind { NotFound, Failed } kind = Kind::Failed;
    std::string message;  // the whole human message of Failed
};

struct LevelReport {
    bool is_recording = false;
    std::uint64_t elapsed_seconds = 0;
    double peak_db = -96.0;
    double rms_db = -96.0;
    double waveform_sample = 0.0;

    bool operator==(const LevelReport&) const = default;
};

// The report that says nothing records (a take ended or a start was refused).
inline LevelReport stopped_report(std::uint64_t elapsed_seconds = 0) {
    return {false, elapsed_seconds, -96.0, -96.0, 0.0};
}

// The peaks a finished take keeps: more than two as they are; one or two padded with the last
// until there are three; none gives [0.12, 0.35, 0.22].
std::vector<double> take_peaks(std::vector<double> peaks);

// The demo take list of test mode: one take, "rec-01".
std::vector<RecordingTrack> initial_recording_tracks();

}  // namespace orvane::domain::recording
