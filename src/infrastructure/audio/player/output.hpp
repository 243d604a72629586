#pragma once
// The audio output layer: output streams and the names of the devices that can play. A stream
// is opened, owned and closed by one thread; only a weak handle crosses to others, through
// which a sink is attached. ALSA serves it; tests put fakes in its place.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "infrastructure/audio/alsa_library.hpp"
#include "infrastructure/audio/player/sink.hpp"

namespace orvane::infra::audio::player {

class OutputStream {
public:
    virtual ~OutputStream() = default;  // closes the stream
    // The stream plays the sink from now on; false when it has no room for another.
    virtual bool attach(std::shared_ptr<PlaybackSink> sink) = 0;
};

struct OpenError {
    std::string text;
    bool busy = false;  // another stream holds the device; it may open once that one closes
};

class OutputLayer {
public:
    virtual ~OutputLayer() = default;
    // The devices that support output, in the layer's order; empty when they cannot be listed.
    virtual std::vector<std::string> output_device_names() = 0;
    // The system's default output, when there is one.
    virtual std::optional<std::string> default_output_name() = 0;
    // Opens a stream on the device, or on the default output when none is named; it blocks
    // as long as the device takes.
    virtual app::Expected<std::unique_ptr<OutputStream>, OpenError> open(const std::optional<std::string>& device,
                                                                         const StreamFormat& format) = 0;
};

// ALSA through libasound: 16-bit interleaved at the chain's rate and channel count, converted
// by the plug layer where the device needs it; one thread per stream writes a period at a time.
class AlsaOutputLayer final : public OutputLayer {
public:
    explicit AlsaOutputLayer(std::shared_ptr<AlsaLibrary> alsa = std::make_shared<AlsaLibrary>())
        : alsa_(std::move(alsa)) {}

    std::vector<std::string> output_device_names() override;
    std::optional<std::string> default_output_name() override;
    app::Expected<std::unique_ptr<OutputStream>, OpenError> open(const std::optional<std::string>& device,
                                                                 const StreamFormat& format) override;

private:
    std::shared_ptr<AlsaLibrary> alsa_;
};

}  // namespace orvane::infra::audio::player
