#pragma once
// The sound output of the player: one track at a time on an ALSA output, decoded by FFmpeg
// and shifted live by whole semitones. `play` never fails: whatever keeps a file from
// sounding (a missing or undecodable file, no device, a device that does not open within 5 s)
// is logged and the track runs on the virtual clock, so every screen behaves the same with or
// without sound hardware.
//
// Each stream is opened, owned and closed by an output thread of its own. Device opens and
// seeks wait outside the lock that the state readers (`position`, `is_playing`) take, so a
// slow device never stalls the ticker or a state request.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "application/media/ports.hpp"
#include "infrastructure/audio/player/devices.hpp"
#include "infrastructure/audio/player/output.hpp"
#include "infrastructure/audio/player/virtual_output.hpp"

namespace orvane::infra::audio {
class FfmpegLibrary;
}

namespace orvane::infra::audio::player {

struct EngineOptions {
    // How long `play` waits for a device to open.
    std::chrono::milliseconds open_timeout{5000};
    std::filesystem::path asound_dir = kProcAsound;
};

class AudioPlayerEngine final : public app::media::AudioOutput {
public:
    AudioPlayerEngine(std::shared_ptr<OutputLayer> layer, std::shared_ptr<FfmpegLibrary> ffmpeg,
                      EngineOptions options = {});
    ~AudioPlayerEngine() override;  // stops playback and waits briefly for its stream to close
    AudioPlayerEngine(const AudioPlayerEngine&) = delete;
    AudioPlayerEngine& operator=(const AudioPlayerEngine&) = delete;

    std::vector<app::media::OutputDevice> devices() override;
    void set_output_device(const std::string& id) override;
    app::media::FailureText play(const std::filesystem::path& file, std::int32_t pitch, double start_seconds,
                                 double volume) override;
    void pause() override;
    app::media::FailureText resume(double volume) override;
    void stop() override;
    app::media::FailureText seek(double seconds) override;
    void set_volume(double volume) override;
    void set_pitch(std::int32_t semitones) override;
    double position() override;
    bool is_playing() override;

    std::vector<OutputWithRaw> devices_with_raw();
    // True while a track plays (or paused, or ended) on a real output, not on the clock.
    bool sounding();

    struct OutputThread;

private:
    struct Real {
        std::optional<double> duration;
        std::shared_ptr<PlaybackSink> sink;
        std::shared_ptr<PitchCell> pitch;
        std::shared_ptr<OutputThread> thread;
    };
    using Mode = std::variant<std::monostate, Real, VirtualClock>;

    void fall_back(const std::filesystem::path& file, double start, const std::string& why);
    Mode take_mode();

    std::shared_ptr<OutputLayer> layer_;
    std::shared_ptr<FfmpegLibrary> ffmpeg_;
    EngineOptions options_;
    std::mutex command_mu_;  // serialises the changing calls; held across opens and seeks
    std::mutex state_mu_;    // the mode and the device choice; held briefly
    Mode mode_;
    std::optional<std::string> device_id_;
    std::shared_ptr<OutputThread> last_thread_;  // the newest output thread, to wait for its close
};

}  // namespace orvane::infra::audio::player
