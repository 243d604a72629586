#pragma once
// The recorder put together at start-up: the ALSA recorder engine, "recordings.json", the WAV
// trimmer, the journal of take files being written, the clock and the level reports to every
// screen.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "application/recording/recording_service.hpp"
#include "application/shared/clock.hpp"
#include "host/realtime/broadcast_channel.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::host::adapters {

// {"payload":{"elapsedSeconds","isRecording","peakDb","rmsDb","waveformSample"},
//  "type":"RECORDING_TELEMETRY"}
nlohmann::json telemetry_message(const domain::recording::LevelReport& report);

// Sends each level report on the events channel; a send without sockets is dropped.
class WsTelemetrySink final : public app::recording::TelemetrySink {
public:
    explicit WsTelemetrySink(std::shared_ptr<realtime::BroadcastChannel> events) : events_(std::move(events)) {}
    void publish(const domain::recording::LevelReport& report) override;

private:
    std::shared_ptr<realtime::BroadcastChannel> events_;
};

struct RecordingOptions {
    // Test mode: a missing input records a test tone instead of silence.
    bool generator_without_input = false;
};

// Builds the service over the storage's data directory and starts listing, in the background,
// the takes that an earlier run left unfinished. Never fails.
std::shared_ptr<app::recording::RecordingService> build_recording(
    std::shared_ptr<infra::storage::Storage> storage, std::shared_ptr<const app::Clock> clock,
    std::shared_ptr<realtime::BroadcastChannel> events, std::vector<domain::recording::RecordingTrack> initial,
    RecordingOptions options = {});

}  // namespace orvane::host::adapters
