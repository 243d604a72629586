/*
 * Pulls 16-bit samples from an inner source and hands them on at the same tempo, shifted by the
 * semitones found in a shared cell. The read loop drains finished samples first, then either
 * copies straight from the inner source at 0 or asks for one more block. A block gathers floats
 * from the source, chooses a start by similarity, overlap-adds it into a stretched signal and
 * interpolates that back at the pitch ratio. Two fractional positions, one in the input and one in
 * the stretched signal, carry over between blocks and are rebased whenever their buffers drop
 * frames.
 */
#include "infrastructure/audio/player/pitch_shift.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace orvane::infra::audio::player {

namespace {

// Candidates scored together; each keeps its own sum in the frames' order, so the vector
// units work on several block starts at once without reordering any sum.
constexpr std::size_t kLanes = 32;
// Four floats per vector: what every x86-64 and ARMv8 processor has.
constexpr std::size_t kVectorWidth = 4;
constexpr std::size_t kVectors = kLanes / kVectorWidth;
using Lanes = float __attribute__((vector_size(kVectorWidth * sizeof(float))));
// Runs of pass-through samples between two looks at the pitch cell.
constexpr std::size_t kPassRun = 64;
constexpr float kToFloat = 1.0f / 32768.0f;

// Input is scaled by 1/32768 and output by 32767, so a round trip can lose a step: 16384 becomes
// 0.5, then 16383.5, and is cut to 16383.
std::int16_t to_sample(float v) {
    float y = v * 32767.0f;
    y = std::clamp(y, -32768.0f, 32767.0f);
    return static_cast<std::int16_t>(y);  // truncation toward zero
}

void drop_front(std::vector<float>& v, std::size_t n) {
    n = std::min(n, v.size());
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

std::size_t DecodedSamples::read(std::int16_t* out, std::size_t max) {
    std::size_t n = source_.read(out, max);
    if (n < max) ended_ = true;
    return n;
}

bool DecodedSamples::try_seek(double seconds) {
    if (!source_.try_seek(seconds)) return false;
    ended_ = false;
    return true;
}

// At 44100 Hz the block is 2028 frames, the hop 1014 and the search 352. At 192000 Hz the block is
// capped at 4096 and the search at a quarter of it, 1024. An odd length loses one frame, so that
// two hops make exactly one block.
BlockSizes block_sizes_for(std::uint32_t rate) {
    const double r = rate <= 8000 ? 8000.0 : static_cast<double>(rate);
    auto m = static_cast<std::size_t>(std::floor(0.046 * r));
    m = std::clamp<std::size_t>(m, 512, 4096);
    const std::size_t n = m % 2 == 1 ? m - 1 : m;
    auto d = static_cast<std::size_t>(std::floor(0.008 * r));
    const std::size_t s = d < 64 ? 64 : std::min(d, m / 4);
    return {n, m / 2, s};
}

std::int32_t clamp_live_pitch(std::int32_t semitones) { return std::clamp(semitones, -kMaxLivePitch, kMaxLivePitch); }

PitchShiftSource::PitchShiftSource(std::unique_ptr<SampleSource> inner, std::shared_ptr<PitchCell> pitch_cell)
    : inner_(std::move(inner)), cell_(std::move(pitch_cell)),
      current_pitch_(clamp_live_pitch(cell_->load(std::memory_order_relaxed))),
      channels_(std::max(1u, inner_->channels())), rate_(inner_->sample_rate()), sizes_(block_sizes_for(rate_)) {
    const std::size_t n = sizes_.block_len, hop = sizes_.hop, ch = channels_, s = sizes_.search;
    window_.resize(n);
    // Periodic Hann: window_[i] + window_[i + hop] is 1, so blocks overlapped by half add up to
    // unit gain.
    for (std::size_t i = 0; i < n; ++i)
        window_[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                               static_cast<double>(n))));
    input_.reserve(4 * n * ch);
    stretched_.reserve(2 * n * ch + 8 * ch);
    // A block read back at half speed yields a few frames more than N.
    output_.reserve(n * ch + 16 * ch);
    fill_.resize(4 * n * ch);
    reference_.assign(hop * ch, 0.0f);
    accumulator_.assign(n * ch, 0.0f);
    const std::size_t candidates = 2 * s + 1;
    // kLanes of slack let the last vector group read past the final candidate; the scores of those
    // extra lanes are dropped.
    const std::size_t half = (candidates + hop) / 2 + kLanes + 2;
    even_.assign(half, 0.0f);
    odd_.assign(half, 0.0f);
    ref_even_.assign((hop + 1) / 2, 0.0f);
    scores_.assign(candidates + kLanes, 0.0f);
}

void PitchShiftSource::reset_buffers() {
    input_.clear();
    stretched_.clear();
    output_.clear();
    output_pos_ = 0;
    std::fill(reference_.begin(), reference_.end(), 0.0f);
    std::fill(accumulator_.begin(), accumulator_.end(), 0.0f);
    analysis_pos_ = 0;
    read_pos_ = 0;
}

// Going to 0 semitones uses reset_buffers alone, because the inner source has not moved there and
// its end flags still hold.
void PitchShiftSource::restart() {
    reset_buffers();
    ended_ = false;
    finished_ = false;
}

bool PitchShiftSource::try_seek(double seconds) {
    if (!inner_->try_seek(seconds)) return false;
    restart();
    return true;
}

std::optional<std::int16_t> PitchShiftSource::next() {
    std::int16_t s = 0;
    if (read(&s, 1) == 0) return std::nullopt;
    return s;
}

std::size_t PitchShiftSource::read(std::int16_t* out, std::size_t max) {
    std::size_t n = 0;
    while (n < max) {
        const std::int32_t p = clamp_live_pitch(cell_->load(std::memory_order_relaxed));
        // A change between two non-zero pitches keeps the buffers, so the overlap continues and
        // samples already made go out first. At 0 the buffers are emptied, because pass-through
        // reads straight from the inner source.
        if (p != current_pitch_) {
            if (p == 0) reset_buffers();
            current_pitch_ = p;
        }
        if (output_pos_ < output_.size()) {
            out[n++] = output_[output_pos_++];
            continue;
        }
        if (p == 0) {
            // Whole frames per run: with 6 channels 64 - 4 = 60 samples, and with more than 64
            // channels one frame.
            const std::size_t run = std::max<std::size_t>(channels_, kPassRun - kPassRun % channels_);
            const std::size_t want = std::min(max - n, run);
            const std::size_t got = inner_->read(out + n, want);
            n += got;
            if (got > 0) output_pitch_ = 0;
            if (got < want) {
                if (inner_->ended()) ended_ = finished_ = true;
                break;
            }
            continue;
        }
        output_.clear();
        output_pos_ = 0;
        auto r = process_block(p);
        if (!output_.empty()) output_pitch_ = p;
        if (r == Block::End) {
            finished_ = true;
            break;
        }
        if (r == Block::Starved) break;
    }
    return n;
}

// Scores each start in [lo, hi] by its dot product with the reference, channels summed and only
// every second reference frame compared, which halves the work. The highest score wins and a tie
// goes to the earliest start, so against a silent reference the answer is lo.
std::size_t PitchShiftSource::choose_block_start(std::size_t h, std::size_t lo, std::size_t hi) {
    const std::size_t ch = channels_, hop = sizes_.hop;
    const std::size_t evens = (hop + 1) / 2;  // reference frames 0, 2, 4, ... below hop
    for (std::size_t i = 0; i < evens; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < ch; ++c) sum += reference_[2 * i * ch + c];
        ref_even_[i] = sum;
    }
    // The summed-channel input from frame lo on, split by parity: candidate lo + 2t + q reads
    // frame lo + 2t + q + 2i as element t + i of the parity-q array.
    const std::size_t span = hi - lo + 2 * evens;  // frames lo .. hi + 2(evens - 1), plus one
    const std::size_t frames = input_.size() / ch;
    for (std::size_t f = 0; f < span; ++f) {
        const std::size_t at = lo + f;
        float sum = 0.0f;
        if (at < frames)
            for (std::size_t c = 0; c < ch; ++c) sum += input_[at * ch + c];
        (f % 2 == 0 ? even_ : odd_)[f / 2] = sum;
    }
    const std::size_t count = hi - lo + 1;
    for (std::size_t q = 0; q < 2; ++q) {
        const float* src = q == 0 ? even_.data() : odd_.data();
        const std::size_t per_parity = (count + 1 - q) / 2;  // candidates lo + q, lo + q + 2, ...
        for (std::size_t t0 = 0; t0 < per_parity; t0 += kLanes) {
            Lanes acc[kVectors] = {};
            for (std::size_t i = 0; i < evens; ++i) {
                const Lanes r = Lanes{} + ref_even_[i];
                const float* x = src + t0 + i;
                for (std::size_t v = 0; v < kVectors; ++v) {
                    Lanes xv;
                    std::memcpy(&xv, x + v * kVectorWidth, sizeof xv);
                    acc[v] += r * xv;
                }
            }
            float lanes[kLanes];
            std::memcpy(lanes, acc, sizeof lanes);
            for (std::size_t l = 0; l < kLanes && t0 + l < per_parity; ++l) scores_[2 * (t0 + l) + q] = lanes[l];
        }
    }
    std::size_t best_k = 0;
    float best = -std::numeric_limits<float>::infinity();
    bool found = false;
    for (std::size_t k = 0; k < count; ++k) {
        if (scores_[k] > best) {
            best = scores_[k];
            best_k = k;
            found = true;
        }
    }
    return found ? lo + best_k : std::min(h, hi);
}

PitchShiftSource::Block PitchShiftSource::process_block(std::int32_t semitones) {
    const std::size_t ch = channels_, n = sizes_.block_len, hop = sizes_.hop, s = sizes_.search;
    // At +12 the ratio is 2: with a hop of 1014 the input advances 507 frames per 1014 stretched
    // ones, and reading those back in steps of two restores the tempo.
    const double ratio = std::exp2(static_cast<double>(semitones) / 12.0);
    const auto h = static_cast<std::size_t>(std::max(0.0, std::round(analysis_pos_)));

    // Fill up to h + N + S frames of input.
    const std::size_t wanted = ch * (h + n + s);
    while (!ended_ && input_.size() < wanted) {
        const std::size_t want = std::min(wanted - input_.size(), fill_.size());
        const std::size_t got = inner_->read(fill_.data(), want);
        for (std::size_t i = 0; i < got; ++i) input_.push_back(static_cast<float>(fill_[i]) * kToFloat);
        if (got < want) {
            if (inner_->ended()) {
                ended_ = true;
                break;
            }
            // Nothing but input_ has changed, so the next call resumes this same block where the
            // filling stopped.
            return Block::Starved;
        }
    }
    const std::size_t frames = input_.size() / ch;
    if (frames < n) {
        // The tail: passed through unshifted. A trailing partial frame (a stream whose channel
        // count changed) is dropped, so the stream always ends.
        if (!ended_) return Block::Starved;
        const std::size_t whole = frames * ch;
        for (std::size_t i = 0; i < whole; ++i) output_.push_back(to_sample(input_[i]));
        // The tail counts as output; the next call then finds input_ empty and reports the end.
        input_.clear();
        return output_.empty() ? Block::End : Block::Output;
    }

    const std::size_t last_start = frames - n;
    const std::size_t lo = h > s ? h - s : 0;
    const std::size_t hi = std::min(h + s, last_start);
    const std::size_t b = lo < hi ? choose_block_start(h, lo, hi) : std::min(h, last_start);

    for (std::size_t j = 0; j < n; ++j) {
        const float w = window_[j];
        const float* src = &input_[(b + j) * ch];
        float* dst = &accumulator_[j * ch];
        for (std::size_t c = 0; c < ch; ++c) dst[c] += src[c] * w;
    }
    // The input that follows the half about to be emitted is its natural continuation; the next
    // block is matched against it so that the overlapping halves agree in phase.
    if (frames >= b + 2 * hop)
        std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>((b + hop) * ch), hop * ch, reference_.begin());

    // The first hop is final, since the next block is added one hop later.
    stretched_.insert(stretched_.end(), accumulator_.begin(), accumulator_.begin() + static_cast<std::ptrdiff_t>(hop * ch));
    std::copy(accumulator_.begin() + static_cast<std::ptrdiff_t>(hop * ch), accumulator_.end(), accumulator_.begin());
    std::fill(accumulator_.begin() + static_cast<std::ptrdiff_t>((n - hop) * ch), accumulator_.end(), 0.0f);

    analysis_pos_ += static_cast<double>(hop) / ratio;
    const auto a = static_cast<std::size_t>(std::max(0.0, std::floor(analysis_pos_)));
    // The next search reaches back s frames, so these stay. At position 507 with s = 352, 155
    // frames go and the position becomes 352.
    if (a > s) {
        const std::size_t before = input_.size();
        drop_front(input_, (a - s) * ch);
        analysis_pos_ -= static_cast<double>((before - input_.size()) / ch);
    }

    const std::size_t stretched_frames = stretched_.size() / ch;
    // Interpolation needs frame i + 1, so the last frame waits for its right neighbour: a first
    // 1014 frames at ratio 0.5 give 2026 output frames and leave one behind.
    while (static_cast<double>(stretched_frames) > read_pos_ + 1.0) {
        const auto i = static_cast<std::size_t>(read_pos_);
        const auto f = static_cast<float>(read_pos_ - static_cast<double>(i));
        for (std::size_t c = 0; c < ch; ++c) {
            const float s0 = stretched_[i * ch + c];
            const float s1 = stretched_[(i + 1) * ch + c];
            output_.push_back(to_sample((s1 - s0) * f + s0));
        }
        read_pos_ += ratio;
    }
    // With a ratio of at most 2 the floored position never exceeds the frames held, so the same
    // count can be taken from both.
    const auto g = static_cast<std::size_t>(std::max(0.0, std::floor(read_pos_)));
    if (g > 0) {
        drop_front(stretched_, g * ch);
        read_pos_ -= static_cast<double>(g);
    }
    return output_.empty() && ended_ && input_.empty() ? Block::End : Block::Output;
}

}  // namespace orvane::infra::audio::player
