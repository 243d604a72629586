/*
 * Renders a transposed copy in stages: decode to 16-bit samples, shift to floats, encode to a
 * staged MP3, rename onto the destination. The signal passes between the stages through two spill
 * stores, which the source and sink adapters present to the vocoder. The sink also tracks the
 * peak, from which the encoder's gain is taken. A failure in one stage ends the render, and the
 * progress shares of the three working stages are 0.05, 0.70 and 0.25.
 */
#include "infrastructure/audio/player/render/pv_pitch_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <system_error>

#include "infrastructure/audio/player/pv/pitch_shift_offline.hpp"
#include "infrastructure/audio/player/render/mp3_encoder.hpp"
#include "infrastructure/audio/player/render/spill_samples.hpp"
#include "infrastructure/audio/player/source.hpp"
#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::audio::player::render {

namespace fsys = std::filesystem;
using app::media::RenderOutcome;

namespace {

constexpr std::size_t kMaxFileNameBytes = 255;
// Samples taken from the decoder per read.
constexpr std::size_t kDecodeChunk = 1 << 16;

// Eight hex digits from 32 random bits, lowest four bits first: 0x1234ABCD gives "dcba4321".
std::string random_token() {
    std::random_device device;
    std::uniform_int_distribution<std::uint32_t> pick;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (std::uint32_t v = pick(device), i = 0; i < 8; ++i, v >>= 4) token += kHex[v & 0xF];
    return token;
}

// The decoded signal as the vocoder reads it: each sample divided by 32768.
class DecodedSource final : public pv::ShiftSource {
public:
    DecodedSource(const SpillSamples<std::int16_t>& samples, unsigned channels)
        : samples_(samples), channels_(channels) {}
    std::size_t channels() const override { return channels_; }
    std::size_t frames() const override { return samples_.size() / channels_; }
    std::optional<std::string> read(std::size_t first, std::size_t count, float* out) override {
        // The buffer is kept between reads to spare allocations; -32768 becomes -1.0 and 32767
        // just under 1.0.
        scratch_.resize(count * channels_);
        if (auto failed = samples_.read(first * channels_, count * channels_, scratch_.data())) return failed;
        for (std::size_t i = 0; i < scratch_.size(); ++i) out[i] = static_cast<float>(scratch_[i]) / 32768.0f;
        return std::nullopt;
    }

private:
    const SpillSamples<std::int16_t>& samples_;
    unsigned channels_;
    std::vector<std::int16_t> scratch_;
};

// Keeps the shifted signal up to the source's length, and its peak.
class ShiftedSink final : public pv::ShiftSink {
public:
    ShiftedSink(SpillSamples<float>& samples, unsigned channels, std::size_t frames)
        : samples_(samples), channels_(channels), frames_(frames) {}
    std::optional<std::string> write(const float* interleaved, std::size_t frames) override {
        // The inner min keeps the unsigned subtraction from wrapping once more than frames_ have
        // come in. With frames_ at 1000 and 900 written, a block of 300 keeps 100; written_
        // becomes 1200 and the next block keeps 0.
        const std::size_t kept = std::min(frames, frames_ - std::min(frames_, written_));
        written_ += frames;
        // Only kept frames count, so a loud sample in the cut tail cannot lower the gain.
        peak_ = peak_of(interleaved, kept * channels_, peak_);
        return samples_.append(interleaved, kept * channels_);
    }
    float peak() const { return peak_; }

private:
    SpillSamples<float>& samples_;
    unsigned channels_;
    std::size_t frames_;
    std::size_t written_ = 0;
    float peak_ = 0.0f;
};

void remove_quietly(const fsys::path& path) {
    std::error_code ec;
    fsys::remove(path, ec);
}

}  // namespace

// The running peak goes in and comes out, so a signal can be measured block by block; an empty
// block returns it unchanged.
float peak_of(const float* samples, std::size_t count, float peak_so_far) {
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isnan(samples[i])) peak_so_far = std::max(peak_so_far, std::abs(samples[i]));
    return peak_so_far;
}

float peak_gain(float peak) { return peak > 1.0f ? 1.0f / peak : 1.0f; }

fsys::path staged_path(const fsys::path& destination, const std::string& token) {
    const std::string suffix = "." + token + ".part";
    std::string name = destination.filename().string();
    if (name.empty() || !fs::code_points(name)) name = "track";
    // An eight-character token makes a suffix of 14 bytes, so names of up to 241 bytes are kept;
    // the size counts bytes, not characters.
    if (name.size() + suffix.size() > kMaxFileNameBytes) name.clear();
    return destination.parent_path() / (name + suffix);
}

RenderOutcome PvPitchRenderer::render(const fsys::path& source, const fsys::path& destination, double semitones,
                                      const std::function<void(double)>& progress,
                                      const std::function<bool()>& cancelled) {
    if (cancelled()) return RenderOutcome::cancelled();
    auto opened = ResilientAudioSource::open(*ffmpeg_, source);
    if (!opened) return RenderOutcome::failed(opened.error());
    auto& decoder = *opened;
    // Before the decoding: a render that cannot be shifted or encoded fails at once.
    auto fftw = planner_->api();
    if (!fftw) return RenderOutcome::failed(fftw.error());
    auto lame = lame_.api();
    if (!lame) return RenderOutcome::failed(lame.error());
    const unsigned channels = decoder.channels();
    if (channels != 1 && channels != 2)
        return RenderOutcome::failed("unsupported channel count: " + std::to_string(channels));
    const std::uint32_t rate = decoder.sample_rate();
    if (!std::isfinite(semitones)) return RenderOutcome::failed("semitones is not finite");

    // One token names every file of this render, so renders to one destination never share one.
    const std::string token = random_token();
    const auto staged = staged_path(destination, token);
    const auto dir = staged.parent_path();
    // At two bytes against four per sample, a third and two thirds run out at the same sample
    // count: the default 256 MiB gives each store room for about 44.7 million samples.
    const std::size_t decoded_budget = memory_budget_ / 3;  // 16-bit samples, half the size of the shifted ones

    SpillSamples<std::int16_t> decoded(dir, "." + token + ".decoded.part", decoded_budget);
    std::vector<std::int16_t> chunk(kDecodeChunk);
    while (std::size_t n = decoder.read(chunk.data(), chunk.size()))
        if (auto failed = decoded.append(chunk.data(), n)) return RenderOutcome::failed(std::move(*failed));
    if (decoded.size() < 2 * std::size_t{channels}) return RenderOutcome::failed("audio stream is empty");
    // The first channel would be one sample longer than the second.
    if (decoded.size() % channels != 0) return RenderOutcome::failed("channels have different lengths");
    progress(0.05);

    const std::size_t frames = decoded.size() / channels;
    SpillSamples<float> shifted(dir, "." + token + ".shifted.part", memory_budget_ - decoded_budget);
    DecodedSource input(decoded, channels);
    ShiftedSink output(shifted, channels, frames);
    // False makes the shift stop as cancelled. Its share runs from 0.05 to 0.75, where the
    // encoder's begins: x = 0.5 reports 0.4.
    auto failed = pv::shift_stream(input, semitones, output, *planner_, [&](double x) {
        if (cancelled()) return false;
        progress(0.05 + 0.7 * std::clamp(x, 0.0, 1.0));
        return true;
    });
    if (failed) return failed->cancelled ? RenderOutcome::cancelled() : RenderOutcome::failed(failed->message);
    // A pass-through shift never calls the callback, so cancellation is looked at once more before
    // encoding.
    if (cancelled()) return RenderOutcome::cancelled();

    // The gain needs the peak of the whole signal, which is why the shifted samples are stored in
    // full before the first is encoded.
    auto encoded = encode_mp3(**lame, shifted, rate, channels, staged, peak_gain(output.peak()), progress, cancelled);
    // encode_mp3 can leave a partial file on failure and on cancellation; it is removed here in
    // both cases.
    if (encoded.kind != RenderOutcome::Kind::Success) {
        remove_quietly(staged);
        return encoded;
    }
    // Both paths lie in one folder, so the rename can replace an existing destination in one step;
    // until then the old file is intact.
    std::error_code ec;
    fsys::rename(staged, destination, ec);
    if (ec) {
        remove_quietly(staged);
        return RenderOutcome::failed("cannot move the rendered file into place: " + fs::os_error_text(ec));
    }
    progress(1.0);
    return RenderOutcome::success();
}

}  // namespace orvane::infra::audio::player::render
