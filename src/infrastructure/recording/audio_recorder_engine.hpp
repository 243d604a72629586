#pragma once
// The capture input of recording over ALSA. A take is written as a 16-bit stereo WAV file:
// audio every tick (100 ms), header sizes at least once a second, flushed to the disk every few
// seconds, and named in the journal before it gets audio, so that ending the process at any
// instant loses at most the last second. A missing or broken input records silence (a test
// tone in test mode), is reported at -96 dB and is opened again about once a second. Level
// monitoring meters the input without writing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "application/recording/ports.hpp"
#include "infrastructure/audio/alsa_library.hpp"
#include "infrastructure/recording/take_file.hpp"
#include "infrastructure/recording/take_journal.hpp"

namespace orvane::infra::recording {

struct RecorderOptions {
    // Test mode: a 440 Hz tone at amplitude 0.35 stands in for a missing input.
    bool generator_without_input = false;
    // A take goes on in a next file before its audio reaches this size.
    std::uint64_t max_data_bytes = kMaxWavDataBytes;
    std::shared_ptr<FileTakeJournal> journal;  // optional
    std::shared_ptr<SndfileLibrary> sndfile = std::make_shared<SndfileLibrary>();
    std::shared_ptr<audio::AlsaLibrary> alsa = std::make_shared<audio::AlsaLibrary>();
    std::chrono::milliseconds tick{100};
};

class AudioRecorderEngine final : public app::recording::AudioInput {
public:
    explicit AudioRecorderEngine(RecorderOptions options = {});
    // Ends monitoring and the recorder worker; a take still running keeps its file and its
    // journal entry.
    ~AudioRecorderEngine() override;

    // The inputs with their raw ALSA names, listed afresh.
    std::vector<std::pair<app::recording::InputDevice, std::string>> devices_with_raw();
    std::vector<app::recording::InputDevice> devices() override;
    // The raw name of the input that an id, a readable name or a raw name picks; the default
    // input for anything else; none without a default.
    std::optional<std::string> resolve_input_device(const std::optional<std::string>& text);

    app::Expected<std::string, std::string> start(const std::string& track_name, const std::string& service_date,
                                                  const std::optional<std::string>& device_id,
                                                  const std::filesystem::path& output_dir,
                                                  std::shared_ptr<app::recording::TelemetrySink> sink) override;
    app::Expected<app::recording::Take, std::string> stop() override;
    app::Expected<app::recording::SplitOutcome, std::string> split_track(const std::string& name) override;
    void start_monitoring(const std::optional<std::string>& device_id,
                          std::shared_ptr<app::recording::TelemetrySink> sink) override;
    void stop_monitoring() override;
    void on_rollover(RolloverListener listener) override;

private:
    struct OpenTake;
    struct Session;
    struct Input;

    app::Expected<OpenTake, std::string> open_take(const std::filesystem::path& dir, const std::string& service_date,
                                                   const std::string& name, std::uint32_t sample_rate);
    app::recording::Take close_take(OpenTake& take);
    void discard_take(OpenTake& take);
    void write_locked(Session& session, std::vector<std::int16_t> samples);
    void record(std::optional<std::string> device, std::shared_ptr<app::recording::TelemetrySink> sink,
                std::uint32_t sample_rate);
    void monitor(std::optional<std::string> device, std::shared_ptr<app::recording::TelemetrySink> sink);

    RecorderOptions options_;

    std::mutex session_mu_;
    std::unique_ptr<Session> session_;
    std::atomic<bool> recording_stop_{false};
    std::mutex telemetry_mu_;
    std::shared_ptr<app::recording::TelemetrySink> telemetry_;
    std::mutex recorder_mu_;
    std::thread recorder_;
    std::atomic<bool> monitor_stop_{false};
    std::mutex monitor_mu_;
    std::thread monitor_;
    std::mutex listener_mu_;
    RolloverListener listener_;
};

}  // namespace orvane::infra::recording
