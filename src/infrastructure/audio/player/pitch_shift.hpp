#pragma once
// Live pitch shift by whole semitones without a change of tempo: the input is stretched in
// time by the pitch ratio with a waveform-similarity overlap-add (WSOLA), then read back at
// that ratio by linear interpolation. At 0 semitones the samples pass through untouched. The
// semitones come from a cell the engine writes and the shifter reads before every sample, so
// a pitch change never rebuilds the chain. Buffers are sized at creation; the steady state
// allocates nothing.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "infrastructure/audio/player/source.hpp"

namespace orvane::infra::audio::player {

// Interleaved 16-bit samples pulled in runs, as the shifter consumes them.
class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Up to `max` samples; fewer when no more are ready now (see `ended`).
    virtual std::size_t read(std::int16_t* out, std::size_t max) = 0;
    // True once no sample will ever come again (until a seek).
    virtual bool ended() const = 0;
    virtual unsigned channels() const = 0;
    virtual std::uint32_t sample_rate() const = 0;
    virtual std::optional<double> total_duration() const = 0;
    // False when the source cannot seek (it then stays where it was).
    virtual bool try_seek(double seconds) = 0;
};

// A decoding source read directly, as offline work and the tests do.
class DecodedSamples final : public SampleSource {
public:
    explicit DecodedSamples(ResilientAudioSource source) : source_(std::move(source)) {}
    std::size_t read(std::int16_t* out, std::size_t max) override;
    bool ended() const override { return ended_; }
    unsigned channels() const override { return source_.channels(); }
    std::uint32_t sample_rate() const override { return source_.sample_rate(); }
    std::optional<double> total_duration() const override { return source_.total_duration(); }
    bool try_seek(double seconds) override;

private:
    ResilientAudioSource source_;
    bool ended_ = false;
};

using PitchCell = std::atomic<std::int32_t>;

// The block sizes for an input rate.
struct BlockSizes {
    std::size_t block_len;  // N, even
    std::size_t hop;        // N / 2
    std::size_t search;     // S, candidates on each side of the nominal block start
};
BlockSizes block_sizes_for(std::uint32_t rate);

inline constexpr std::int32_t kMaxLivePitch = 12;
std::int32_t clamp_live_pitch(std::int32_t semitones);

class PitchShiftSource {
public:
    PitchShiftSource(std::unique_ptr<SampleSource> inner, std::shared_ptr<PitchCell> pitch_cell);

    std::optional<std::int16_t> next();
    // Up to `max` samples; fewer when the inner source has nothing ready yet or the stream
    // ended (`finished` tells which).
    std::size_t read(std::int16_t* out, std::size_t max);
    bool finished() const { return finished_; }
    // The semitones of the samples handed out last (0 while passing through).
    std::int32_t output_pitch() const { return output_pitch_; }

    unsigned channels() const { return channels_; }
    std::uint32_t sample_rate() const { return rate_; }
    std::optional<double> total_duration() const { return inner_->total_duration(); }
    const BlockSizes& sizes() const { return sizes_; }

    // Seeks the inner source; on success the buffers are cleared (see `restart`).
    bool try_seek(double seconds);
    // Empties every buffer after the inner source moved elsewhere; the pitch in force stays.
    void restart();

private:
    enum class Block { Output, Starved, End };
    Block process_block(std::int32_t semitones);
    void reset_buffers();
    std::size_t choose_block_start(std::size_t h, std::size_t lo, std::size_t hi);

    std::unique_ptr<SampleSource> inner_;
    std::shared_ptr<PitchCell> cell_;
    std::int32_t current_pitch_;
    unsigned channels_;
    std::uint32_t rate_;
    BlockSizes sizes_;
    std::vector<float> window_;
    std::vector<float> input_;
    std::vector<float> reference_;
    std::vector<float> accumulator_;
    std::vector<float> stretched_;
    std::vector<std::int16_t> output_;
    std::size_t output_pos_ = 0;
    std::vector<std::int16_t> fill_;  // raw samples on their way into `input_`
    // Search scratch: the summed-channel signal split by frame parity, the reference's even
    // frames, and one score per candidate.
    std::vector<float> even_, odd_, ref_even_, scores_;
    double analysis_pos_ = 0;
    double read_pos_ = 0;
    bool ended_ = false;
    bool finished_ = false;
    std::int32_t output_pitch_ = 0;
};

}  // namespace orvane::infra::audio::player
