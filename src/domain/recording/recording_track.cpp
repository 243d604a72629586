#include "domain/recording/recording_track.hpp"

namespace orvane::domain::recording {

// Copies the peaks as they are; take_peaks is not applied here, so any padding has to happen
// before.
RecordingTrack Take::into_track() const {
    RecordingTrack t;
    t.id = id;
    t.service_date = service_date;
    t.name = name;
    t.full_name = file_name;
    t.duration = duration;
    t.in_point = 0.0;
    t.out_point = duration;
    t.is_trimmed = false;
    t.peaks = peaks;
    return t;
}

std::vector<double> take_peaks(std::vector<double> peaks) {
    // Handled first, because the padding below reads the last element: [0.4] becomes [0.4, 0.4,
    // 0.4].
    if (peaks.empty()) return {0.12, 0.35, 0.22};
    while (peaks.size() < 3) peaks.push_back(peaks.back());
    return peaks;
}

std::vector<RecordingTrack> initial_recording_tracks() {
    RecordingTrack t;
    t.id = "rec-01";
    t.service_date = "2025-02-26";
    t.name = "1 Проповедь";
    t.full_name = "2025-02-26-1 Проповедь.mp3";
    t.duration = 1820.4;
    t.in_point = 15.0;
    t.out_point = 1805.0;
    t.is_trimmed = false;
    t.audio_url = "/api/v1/recording/tracks/rec-01/stream";
    t.peaks = {0.12, 0.45, 0.88, 0.65, 0.3};
    return {t};
}

}  // namespace orvane::domain::recording
