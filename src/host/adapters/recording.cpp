/*
 * Wires the recorder engine, recording store, trimmer, clock and telemetry sink into one service
 * and turns level reports into JSON for the events channel. The libsndfile library and the journal
 * are made first because several parts share the same instance. Recovery is started last, on the
 * finished service.
 */
#include "host/adapters/recording.hpp"

#include "infrastructure/recording/audio_recorder_engine.hpp"
#include "infrastructure/recording/recording_store.hpp"
#include "infrastructure/recording/take_journal.hpp"
#include "infrastructure/recording/wav_trimmer.hpp"

namespace orvane::host::adapters {

// The default nlohmann object sorts its keys, so the dumped text has "payload" before "type"
// whatever the order written here.
nlohmann::json telemetry_message(const domain::recording::LevelReport& report) {
    return nlohmann::json{{"type", "RECORDING_TELEMETRY"},
                          {"payload",
                           {{"isRecording", report.is_recording},
                            {"elapsedSeconds", report.elapsed_seconds},
                            {"peakDb", report.peak_db},
                            {"rmsDb", report.rms_db},
                            {"waveformSample", report.waveform_sample}}}};
}

void WsTelemetrySink::publish(const domain::recording::LevelReport& report) {
    events_->send(telemetry_message(report).dump());
}

std::shared_ptr<app::recording::RecordingService> build_recording(
    std::shared_ptr<infra::storage::Storage> storage, std::shared_ptr<const app::Clock> clock,
    std::shared_ptr<realtime::BroadcastChannel> events, std::vector<domain::recording::RecordingTrack> initial,
    RecordingOptions options) {
    // One libsndfile for the takes written, recovered and trimmed; opened by the first of them.
    auto sndfile = std::make_shared<infra::recording::SndfileLibrary>();
    // Stays null without storage, and then the engine and the service both receive a null journal.
    std::shared_ptr<infra::recording::FileTakeJournal> journal;
    if (storage) journal = std::make_shared<infra::recording::FileTakeJournal>(storage->dir(), sndfile);
    infra::recording::RecorderOptions recorder;
    recorder.sndfile = sndfile;
    recorder.generator_without_input = options.generator_without_input;
    recorder.journal = journal;
    app::recording::RecordingPorts ports{
        std::make_shared<infra::recording::AudioRecorderEngine>(recorder),
        std::make_shared<infra::recording::StorageRecordingStore>(storage),
        std::make_shared<infra::recording::WavTrimmer>(sndfile),
        std::move(clock),
        std::make_shared<WsTelemetrySink>(std::move(events)),
        journal,
    };
    auto service = std::make_shared<app::recording::RecordingService>(std::move(ports), std::move(initial));
    // Must follow the construction, which gives the service its journal and initial recordings.
    // The work goes on in the background, so the caller may hold the service before the unfinished
    // takes are listed.
    service->recover_unfinished(true);
    return service;
}

}  // namespace orvane::host::adapters
