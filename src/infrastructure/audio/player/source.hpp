#pragma once
// One audio file as a stream of interleaved signed 16-bit samples, for live playback and for
// offline renders alike. Damaged packets are skipped; only more than 64 in a row end the
// stream with an error. After `open` nothing is reported: any later trouble ends the stream
// quietly, so a damaged file plays as far as it can.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"

namespace orvane::infra::audio {
class FfmpegLibrary;
}

namespace orvane::infra::audio::player {

// The signal of one decoded frame.
struct SignalSpec {
    std::uint32_t rate = 0;
    unsigned channels = 0;
};

// More damaged packets in a row than this end the stream.
inline constexpr int kMaxConsecutiveDecodeErrors = 64;

// Positions beyond this are treated as this (about 31 years): far past any track, and small
// enough that no conversion to a container's time base can overflow.
inline constexpr double kMaxPositionSeconds = 1e9;

// A seek or start position as a finite number in 0..kMaxPositionSeconds (a non-number is 0).
double bounded_position(double seconds);

// What one step of the packet decoder gave. The seam between the counting rule and FFmpeg.
struct DecodeStep {
    enum class Kind {
        Samples,        // `samples` holds a decoded buffer (possibly empty), `spec` describes it
        Skip,           // a packet of another track, or a packet that gave no frame yet
        DecodeError,    // damaged data
        ResetRequired,  // the decoder must be reset before it goes on
        End,            // the end of the file, or an I/O error
        Failure,        // anything else; `text` says what
    };
    Kind kind = Kind::End;
    std::string text;
};

class PacketDecoder {
public:
    virtual ~PacketDecoder() = default;
    // Decodes on; for Samples, replaces `samples` and `spec`.
    virtual DecodeStep step(std::vector<std::int16_t>& samples, SignalSpec& spec) = 0;
    virtual void reset() = 0;
    // Moves the reader to the time on the chosen track; false when it refuses.
    virtual bool seek(double seconds) = 0;
};

// A decoded frame, the end of the stream (an empty `samples` with no text) or a failure.
struct FrameResult {
    enum class Kind { Frame, End, Failure } kind = Kind::End;
    std::string text;
};

// Steps the decoder until a buffer with samples arrives, counting damaged packets in a row
// (afresh on every call).
FrameResult decode_next_frame(PacketDecoder& decoder, std::vector<std::int16_t>& samples, SignalSpec& spec);

class ResilientAudioSource {
public:
    // Opens the file through FFmpeg, restricted to WAV (PCM, ADPCM), MP3, FLAC, ADTS AAC and
    // MP4/M4A with AAC, and decodes its first frame. Failure texts: the system's error for the
    // file, "Failed to probe audio format: …", "No supported audio tracks found", "Failed to
    // create audio decoder: …", "Too many consecutive decode errors", a decoder error, or
    // "Audio stream contains no decodable frames". While FFmpeg cannot be loaded every file fails
    // to probe.
    static app::Expected<ResilientAudioSource, std::string> open(FfmpegLibrary& ffmpeg,
                                                                 const std::filesystem::path& path);
    // Over any packet decoder (tests script one).
    static app::Expected<ResilientAudioSource, std::string> open(std::unique_ptr<PacketDecoder> decoder,
                                                                 std::optional<double> total_duration);

    ResilientAudioSource(ResilientAudioSource&&) noexcept = default;
    ResilientAudioSource& operator=(ResilientAudioSource&&) noexcept = default;

    std::optional<std::int16_t> next();
    // Up to `max` samples into `out`; 0 only at the end of the stream.
    std::size_t read(std::int16_t* out, std::size_t max);

    // Of the most recently decoded frame.
    unsigned channels() const { return spec_.channels; }
    std::uint32_t sample_rate() const { return spec_.rate; }
    // Seconds, when the container tells the track's length.
    std::optional<double> total_duration() const { return total_duration_; }

    // True when the reader moved; the next sample then comes from the first packet after the
    // seek. A refused seek leaves the stream where it was.
    bool try_seek(double seconds);

private:
    ResilientAudioSource(std::unique_ptr<PacketDecoder> decoder, std::optional<double> total_duration);
    bool refill();

    std::unique_ptr<PacketDecoder> decoder_;
    std::optional<double> total_duration_;
    std::vector<std::int16_t> buffer_;
    SignalSpec spec_;
    std::size_t position_ = 0;
    bool ended_ = false;
};

}  // namespace orvane::infra::audio::player
