/*
 * Shifts a whole recording with a phase vocoder that stretches time by the pitch ratio and a
 * windowed-sinc resampler that undoes the stretch. For each frame the loop first emits the
 * stretched samples that are final, then reads input, analyses it, advances the phases and
 * overlap-adds the result; that order matters because emitting frees the ring slots the new frame
 * needs. Emitted samples go to the resampler, which writes to the sink in chunks. The audio held
 * in between stays bounded by windows, not by the recording's length; only the in-memory sink
 * collects whole channels.
 */
#include "infrastructure/audio/player/pv/pitch_shift_offline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace orvane::infra::audio::player::pv {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

constexpr std::size_t kFrame = 2048;  // FFT size and window length
// A real signal's spectrum is symmetric, so bins 0 to 1024 describe it and synthesise mirrors the
// rest.
constexpr std::size_t kBins = kFrame / 2 + 1;
constexpr std::size_t kSynthesisHop = 512;
// A frame at integer position b is analysed only while b + kFrameGuard is below the frame
// count: the cubic interpolation reads two samples past the frame.
constexpr std::size_t kFrameGuard = 2050;
constexpr double kPeakFloor = 1e-7;
constexpr double kTransientFlux = 0.3;
constexpr double kTransientRise = 1.5;
constexpr double kWindowSumFloor = 1e-9;
constexpr std::size_t kEdgeFade = 2048;
constexpr std::size_t kProgressInterval = 16;

// Windowed-sinc taps at offsets -31..32 under a Kaiser window of shape 11 and half width 32.
constexpr int kFirstTap = -31;
constexpr std::size_t kTaps = 64;
constexpr double kKaiserShape = 11.0;
constexpr double kKaiserHalfWidth = 32.0;
// The tap weights are tabled at this many fractional positions and interpolated between
// them: computed afresh per output sample they would cost more than the whole vocoder.
constexpr std::size_t kTapPhases = 2048;

// Input frames held in the sliding window: a frame and its interpolation margin, with room to
// advance several hops per read.
constexpr std::size_t kInputWindow = 8192;
// Output frames gathered before each write to the sink.
constexpr std::size_t kOutputChunk = 4096;
// Frames per read and write when the signal passes through.
constexpr std::size_t kPassThroughChunk = 8192;

// Wraps an angle into [-pi, pi). fmod keeps the sign of its argument, hence the correction: -3pi/2
// gives -pi/2, then 3pi/2, and returns pi/2.
double princarg(double x) {
    double r = std::fmod(x + kPi, kTwoPi);
    if (r < 0) r += kTwoPi;
    return r - kPi;
}

// Modified Bessel function of order 0 by its power series: each term is the previous one times (x
// / 2 / i) squared. For x = 2 the sum starts 1 + 1 + 0.25. It stops once a term is too small to
// matter.
double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double half = x / 2.0;
    for (int i = 1; i <= 39; ++i) {
        const double step = half / i;
        term *= step * step;
        sum += term;
        if (term < 1e-16 * sum) break;
    }
    return sum;
}

// Weight of a tap u frames from the output position. Neither the cutoff nor the Kaiser peak is
// divided out, because the resampler divides by the sum of the weights.
double tap_weight(double u, double cutoff) {
    const double cu = cutoff * u;
    const double sinc = std::abs(cu) < 1e-12 ? 1.0 : std::sin(kPi * cu) / (kPi * cu);
    const double z = std::clamp(u / kKaiserHalfWidth, -1.0, 1.0);
    return sinc * bessel_i0(kKaiserShape * std::sqrt(std::max(0.0, 1.0 - z * z)));
}

// floor(x) as a signed 64-bit integer, saturating; a value that is not a number gives 0.
std::int64_t floor_index(double x) {
    if (std::isnan(x)) return 0;
    const double f = std::floor(x);
    if (f >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (f <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(f);
}

// The input frames around the current analysis position, per channel in 64-bit floats.
class InputWindow {
public:
    explicit InputWindow(ShiftSource& source)
        : source_(source), channels_(source.channels()), data_(channels_ * kInputWindow),
          scratch_(channels_ * kInputWindow) {}

    // Makes frames [lo, hi) available; hi - lo must not pass kInputWindow.
    std::optional<std::string> hold(std::size_t lo, std::size_t hi) {
        if (lo >= start_ && hi <= start_ + length_) return std::nullopt;
        std::size_t kept = 0;
        if (lo >= start_ && lo < start_ + length_) {
            kept = start_ + length_ - lo;
            for (std::size_t c = 0; c < channels_; ++c) {
                auto* row = &data_[c * kInputWindow];
                std::copy(row + (lo - start_), row + length_, row);
            }
        }
        start_ = lo;
        // Reads ahead to a full window, not just to hi. At +12 in a long recording the first
        // refill asks for lo = 6143: of frames 0 to 8191 it keeps 2049 and reads 6143 new ones, so
        // the following hops need no read.
        const std::size_t end = std::min(source_.frames(), lo + kInputWindow);
        const std::size_t count = end - (lo + kept);
        if (count > 0) {
            if (auto failed = source_.read(lo + kept, count, scratch_.data())) return failed;
            for (std::size_t i = 0; i < count; ++i)
                for (std::size_t c = 0; c < channels_; ++c)
                    data_[c * kInputWindow + kept + i] = scratch_[i * channels_ + c];
        }
        length_ = kept + count;
        return std::nullopt;
    }

    // Channel c's frames from `first` on; `first` must be held.
    const double* row(std::size_t c, std::size_t first) const { return &data_[c * kInputWindow + (first - start_)]; }

private:
    ShiftSource& source_;
    std::size_t channels_;
    // One row of kInputWindow samples per channel; the source delivers interleaved frames, which
    // pass through scratch_.
    std::vector<double> data_;
    std::vector<float> scratch_;
    std::size_t start_ = 0;
    std::size_t length_ = 0;
};

// Brings the stretched signal back to the input's rate as its samples arrive.
class Resampler {
public:
    // Output frame i is read at stretched position i * ratio. At +12, 96004 stretched frames give
    // 48002 output frames.
    Resampler(std::size_t channels, std::size_t stretched, double ratio, ShiftSink& sink)
        : channels_(channels), stretched_(stretched), ratio_(ratio),
          count_(static_cast<std::size_t>(static_cast<double>(stretched) / ratio)), sink_(sink),
          history_(channels), table_((kTapPhases + 1) * kTaps) {
        // Shifting up decimates: the cutoff falls to 1/r so that nothing folds back.
        const double cutoff = std::min(1.0, 1.0 / ratio);
        // Row p holds the weights for a fraction of p / 2048. The extra last row lets produce
        // blend row p with p + 1 even at p = 2047.
        for (std::size_t p = 0; p <= kTapPhases; ++p) {
            const double d = -static_cast<double>(p) / kTapPhases;
            for (std::size_t t = 0; t < kTaps; ++t)
                table_[p * kTaps + t] = tap_weight(static_cast<double>(kFirstTap + static_cast<int>(t)) + d, cutoff);
        }
        out_.reserve(kOutputChunk * channels_);
    }

    std::size_t output_frames() const { return count_; }

    // One stretched frame, channel by channel.
    void push(std::size_t c, double value) { history_[c].push_back(value); }

    // Writes every output frame the first `available` stretched frames decide.
    std::optional<std::string> produce(std::size_t available) {
        const bool all = available >= stretched_;
        std::array<double, kTaps> weights{};
        while (next_ < count_) {
            const double position = static_cast<double>(next_) * ratio_;
            const std::int64_t base = floor_index(position);
            const std::int64_t last = static_cast<std::int64_t>(stretched_) - 1;
            // Waits until the farthest tap, 32 frames past base, has arrived: with 512 frames
            // available, base 479 is ready and base 480 is not. Taps beyond the end need no
            // waiting, since they repeat the last frame.
            if (!all && std::min(base + kFirstTap + static_cast<std::int64_t>(kTaps) - 1, last) >=
                            static_cast<std::int64_t>(available))
                break;
            const double phase = (position - static_cast<double>(base)) * kTapPhases;
            const auto p = std::min(static_cast<std::size_t>(phase), kTapPhases - 1);
            const double a = phase - static_cast<double>(p);
            double sum = 0.0;
            for (std::size_t t = 0; t < kTaps; ++t) {
                weights[t] = (1.0 - a) * table_[p * kTaps + t] + a * table_[(p + 1) * kTaps + t];
                sum += weights[t];
            }
            for (std::size_t c = 0; c < channels_; ++c) {
                double value = 0.0;
                // Dividing by the weights' sum gives a constant signal a gain of 1; a sum near
                // zero would blow up, so the output is then 0.
                if (std::abs(sum) >= 1e-12) {
                    const auto& h = history_[c];
                    for (std::size_t t = 0; t < kTaps; ++t) {
                        // Taps outside the signal repeat its first or last frame. The index is
                        // absolute, so history_base_ is taken off to find the place in history_.
                        const std::int64_t at =
                            std::clamp<std::int64_t>(base + kFirstTap + static_cast<std::int64_t>(t), 0, last);
                        value += h[static_cast<std::size_t>(at) - history_base_] * weights[t];
                    }
                    value /= sum;
                }
                out_.push_back(static_cast<float>(value));
            }
            ++next_;
            if (out_.size() == kOutputChunk * channels_)
                if (auto failed = flush()) return failed;
        }
        if (all) return flush();
        forget();
        return std::nullopt;
    }

private:
    std::optional<std::string> flush() {
        if (out_.empty()) return std::nullopt;
        auto failed = sink_.write(out_.data(), out_.size() / channels_);
        out_.clear();
        return failed;
    }

    // Drops the stretched frames no later output reaches back to.
    void forget() {
        const std::int64_t lowest =
            floor_index(static_cast<double>(next_) * ratio_) + kFirstTap - 1;  // one spare for rounding
        if (lowest <= 0) return;
        // Subtracting the smaller of the two keeps the unsigned difference from wrapping: while
        // lowest is still below history_base_, drop is 0.
        const auto drop = static_cast<std::size_t>(lowest) - std::min(history_base_, static_cast<std::size_t>(lowest));
        if (drop < kInputWindow) return;  // in bulk, not per frame
        for (auto& h : history_) h.erase(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(std::min(drop, h.size())));
        history_base_ += drop;
    }

    std::size_t channels_;
    std::size_t stretched_;
    double ratio_;
    std::size_t count_;
    ShiftSink& sink_;
    std::vector<std::vector<double>> history_;  // stretched frames from history_base_ on
    std::size_t history_base_ = 0;
    std::vector<double> table_;
    std::vector<float> out_;
    std::size_t next_ = 0;
};

// False marks a failed read or write, as opposed to a run stopped by its progress callback.
std::optional<ShiftFailure> as_failure(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    return ShiftFailure{false, std::move(*text)};
}

std::optional<ShiftFailure> pass_through(ShiftSource& source, ShiftSink& sink) {
    std::vector<float> chunk(kPassThroughChunk * source.channels());
    for (std::size_t first = 0; first < source.frames(); first += kPassThroughChunk) {
        const std::size_t count = std::min(kPassThroughChunk, source.frames() - first);
        if (auto failed = source.read(first, count, chunk.data())) return as_failure(std::move(failed));
        if (auto failed = sink.write(chunk.data(), count)) return as_failure(std::move(failed));
    }
    return std::nullopt;
}

// The vocoder's state over one shift.
class Vocoder {
public:
    // Members are initialised in declaration order and build on one another: ratio_, then hop_,
    // stretched_ and the resampler. At +12 the hop is 256, and 48000 frames stretch to 96004.
    Vocoder(ShiftSource& source, double semitones, ShiftSink& sink, FftPlanner& planner)
        : channels_(source.channels()), frames_(source.frames()), ratio_(std::pow(2.0, semitones / 12.0)),
          hop_(static_cast<double>(kSynthesisHop) / ratio_),
          stretched_(static_cast<std::size_t>(static_cast<double>(frames_) * kSynthesisHop / hop_) + 4),
          input_(source), resampler_(channels_, stretched_, ratio_, sink), plans_(planner, kFrame) {
        for (std::size_t n = 0; n < kFrame; ++n) window_[n] = 0.5 - 0.5 * std::cos(kTwoPi * n / kFrame);
        for (std::size_t c = 0; c < channels_; ++c) buffers_.emplace_back(kFrame);
        magnitude_.assign(channels_, std::vector<double>(kBins));
        phase_.assign(channels_, std::vector<double>(kBins));
        sum_.assign(kBins, 0.0);
        previous_sum_.assign(kBins, 0.0);
        mean_.assign(kBins, 0.0);
        phi_.assign(kBins, 0.0);
        previous_phase_.assign(kBins, 0.0);
        locked_.assign(kBins, 0.0);
        peaks_.reserve(256);
        ring_.assign(channels_, std::vector<double>(kFrame, 0.0));
        ring_weight_.assign(kFrame, 0.0);
    }

    std::optional<ShiftFailure> run(const ShiftProgress& progress) {
        for (std::size_t j = 0;; ++j) {
            // Positions come from j each time, not from adding hops, so rounding errors do not
            // build up. At +7 the hop is about 341.72, and frame 3 lies at 1025.16: b = 1025 and a
            // fraction of 0.16.
            const double p = static_cast<double>(j) * hop_;
            const auto b = static_cast<std::size_t>(std::floor(p));
            if (b + kFrameGuard >= frames_) break;
            // Frame j starts at j * kSynthesisHop, so everything below is final, and its ring
            // slots must be cleared before synthesise wraps into them.
            if (auto failed = emit_until(std::min(j * kSynthesisHop, stretched_))) return failed;
            if (auto failed = input_.hold(b == 0 ? 0 : b - 1, b + kFrameGuard)) return as_failure(std::move(failed));
            // Only reached when frames_ exceeds kFrameGuard, so the unsigned subtraction cannot
            // wrap.
            if (done_ == 0) estimate_ = static_cast<double>(static_cast<std::size_t>((frames_ - kFrameGuard) / hop_) + 1);
            analyse(b, p - static_cast<double>(b));
            propagate();
            synthesise(j * kSynthesisHop);
            // Must follow propagate, which still needs the phases of the frame before.
            previous_phase_ = phase_[0];
            has_previous_ = true;
            ++done_;
            if (done_ % kProgressInterval == 0 && progress && !progress(static_cast<double>(done_) / estimate_))
                return ShiftFailure{true, {}};
        }
        if (auto failed = emit_until(stretched_)) return failed;
        // The answer is ignored: all output has been written.
        if (progress) (void)progress(1.0);
        return std::nullopt;
    }

private:
    void analyse(std::size_t b, double f) {
        const double f2 = f * f;
        const double f3 = f2 * f;
        for (std::size_t c = 0; c < channels_; ++c) {
            auto& buffer = buffers_[c];
            const double* x = input_.row(c, b == 0 ? 0 : b - 1);
            const std::ptrdiff_t at = b == 0 ? 0 : 1;  // x[at] is the sample at b
            for (std::size_t n = 0; n < kFrame; ++n) {
                const std::ptrdiff_t i = at + static_cast<std::ptrdiff_t>(n);
                // Frame 0 has no left neighbour and uses itself. The cubic passes through its
                // points: f = 0 gives x1 and f = 1 would give x2.
                const double x0 = (b == 0 && n == 0) ? x[0] : x[i - 1];
                const double x1 = x[i];
                const double x2 = x[i + 1];
                const double x3 = x[i + 2];
                const double v = 0.5 * (2 * x1 + (x2 - x0) * f + (2 * x0 - 5 * x1 + 4 * x2 - x3) * f2 +
                                        (3 * x1 - x0 - 3 * x2 + x3) * f3);
                buffer[n] = {v * window_[n], 0.0};
            }
            plans_.forward(buffer);
            for (std::size_t k = 0; k < kBins; ++k) {
                magnitude_[c][k] = std::hypot(buffer[k].real(), buffer[k].imag());
                phase_[c][k] = std::atan2(buffer[k].imag(), buffer[k].real());
            }
        }
        double total = 0.0;
        double flux = 0.0;
        for (std::size_t k = 0; k < kBins; ++k) {
            double s = 0.0;
            for (std::size_t c = 0; c < channels_; ++c) s += magnitude_[c][k];
            sum_[k] = s;
            mean_[k] = s / static_cast<double>(channels_);
            total += s;
            flux += std::max(0.0, s - previous_sum_[k]);
            previous_sum_[k] = s;
        }
        const double normalised = flux / (total + 1e-12);
        // Compared with the average before this frame joins it. With an average of 0.25 the bar is
        // 0.375: 0.35 is no transient, 0.4 is, and the average then moves to 0.265.
        transient_ = has_previous_ && normalised > kTransientFlux && normalised > kTransientRise * smoothed_flux_;
        smoothed_flux_ = has_previous_ ? 0.9 * smoothed_flux_ + 0.1 * normalised : normalised;
        peaks_.clear();
        // A flat top counts once, at its left bin: means 1, 3, 3, 2 give a peak at the first 3.
        // The edge bins lack a neighbour on one side and are left out.
        for (std::size_t k = 1; k + 1 < kBins; ++k)
            if (mean_[k] > mean_[k - 1] && mean_[k] > kPeakFloor && mean_[k] >= mean_[k + 1]) peaks_.push_back(k);
    }

    void propagate() {
        const auto& theta = phase_[0];
        for (std::size_t k = 0; k < kBins; ++k) {
            // The first frame and a transient take the measured phases as they are, which keeps an
            // attack's waveform intact and drops the phase history.
            if (!has_previous_ || transient_) {
                phi_[k] = theta[k];
                continue;
            }
            // omega is the advance a tone at the bin's centre makes over one analysis hop, and
            // delta the measured departure from it. Bin 1 at +12: omega is pi/4, and with delta
            // 0.1 the phase moves by twice 0.885, as 512 is twice 256.
            const double omega = kTwoPi * static_cast<double>(k) * hop_ / kFrame;
            const double delta = princarg(theta[k] - previous_phase_[k] - omega);
            phi_[k] += (omega + delta) / hop_ * kSynthesisHop;
        }
        if (peaks_.empty()) return;
        std::size_t q = 0;
        auto distance = [](std::size_t a, std::size_t b) { return a > b ? a - b : b - a; };
        // Each bin follows its nearest peak and keeps its measured phase offset from it, so the
        // bins around one partial stay coherent. The peaks ascend, so q only moves forward; on a
        // tie the higher peak wins: bin 12 between 10 and 14 follows 14.
        for (std::size_t k = 0; k < kBins; ++k) {
            while (q + 1 < peaks_.size() && distance(peaks_[q + 1], k) <= distance(peaks_[q], k)) ++q;
            const std::size_t peak = peaks_[q];
            locked_[k] = phi_[peak] + princarg(theta[k] - theta[peak]);
        }
        // The locked phases are what the next frame advances from. A second array is needed
        // because later bins still read phi_ at the peaks.
        std::swap(phi_, locked_);
    }

    void synthesise(std::size_t origin) {
        const auto& theta0 = phase_[0];
        for (std::size_t c = 0; c < channels_; ++c) {
            auto& buffer = buffers_[c];
            const auto& a = magnitude_[c];
            // Other channels keep their measured phase difference to channel 0, which preserves
            // the stereo image.
            auto psi = [&](std::size_t k) { return c == 0 ? phi_[k] : phi_[k] + princarg(phase_[c][k] - theta0[k]); };
            const double psi0 = psi(0);
            buffer[0] = {a[0] * std::cos(psi0), a[0] * std::sin(psi0)};
            for (std::size_t k = 1; k < kBins; ++k) {
                const double angle = psi(k);
                const double re = a[k] * std::cos(angle);
                const double im = a[k] * std::sin(angle);
                buffer[k] = {re, im};
                // The mirrored conjugate makes the inverse transform real. Bins 0 and 1024 may
                // carry an imaginary part, but it lands in the imaginary output, which is not
                // read.
                buffer[kFrame - k] = {re, -im};
            }
            plans_.inverse(buffer);
            auto& ring = ring_[c];
            // Dividing by kFrame undoes the scale of the unnormalised transform pair, and the
            // window is applied a second time to smooth the frame's edges.
            for (std::size_t n = 0; n < kFrame && origin + n < stretched_; ++n)
                ring[(origin + n) % kFrame] += buffer[n].real() / kFrame * window_[n];
        }
        // Both windowings together weigh a sample by the window squared; four overlapping frames
        // add up to 1.5 in the steady part.
        for (std::size_t n = 0; n < kFrame && origin + n < stretched_; ++n)
            ring_weight_[(origin + n) % kFrame] += window_[n] * window_[n];
    }

    // Normalises the stretched frames below `limit`, which no later frame reaches, and hands
    // them to the resampler.
    std::optional<ShiftFailure> emit_until(std::size_t limit) {
        if (limit <= emitted_) return std::nullopt;
        for (std::size_t l = emitted_; l < limit; ++l) {
            const std::size_t slot = l % kFrame;
            double gain = ring_weight_[slot] > kWindowSumFloor ? 1.0 / ring_weight_[slot] : 0.0;
            // Near both ends fewer frames overlap and the inverse weight grows large, so linear
            // fades cover them: frame 1024 gets half its gain and the last frame none.
            if (l < kEdgeFade) gain *= static_cast<double>(l) / kEdgeFade;
            if (l + kEdgeFade > stretched_) gain *= static_cast<double>(stretched_ - 1 - l) / kEdgeFade;
            for (std::size_t c = 0; c < channels_; ++c) {
                resampler_.push(c, ring_[c][slot] * gain);
                // The slot serves frame l + 2048 next and must start from zero.
                ring_[c][slot] = 0.0;
            }
            ring_weight_[slot] = 0.0;
        }
        emitted_ = limit;
        return as_failure(resampler_.produce(emitted_));
    }

    std::size_t channels_;
    std::size_t frames_;
    double ratio_;
    double hop_;  // analysis hop
    std::size_t stretched_;
    InputWindow input_;
    Resampler resampler_;
    FftPlans plans_;
    std::array<double, kFrame> window_{};
    std::vector<FftBuffer> buffers_;
    std::vector<std::vector<double>> magnitude_, phase_;
    std::vector<double> sum_, previous_sum_, mean_, phi_, previous_phase_, locked_;
    std::vector<std::size_t> peaks_;
    std::vector<std::vector<double>> ring_;  // overlap-add of one frame, per channel
    std::vector<double> ring_weight_;        // the window sum of the same frames
    std::size_t emitted_ = 0;
    double smoothed_flux_ = 0.0;
    bool has_previous_ = false;
    bool transient_ = false;
    std::size_t done_ = 0;
    double estimate_ = 1.0;
};

// Refers to the caller's vectors without copying, so they must outlive it; frames() needs at least
// one channel, and read relies on equal lengths.
class ChannelSource final : public ShiftSource {
public:
    explicit ChannelSource(const std::vector<std::vector<float>>& channels) : channels_(channels) {}
    std::size_t channels() const override { return channels_.size(); }
    std::size_t frames() const override { return channels_[0].size(); }
    std::optional<std::string> read(std::size_t first, std::size_t count, float* out) override {
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t c = 0; c < channels_.size(); ++c) *out++ = channels_[c][first + i];
        return std::nullopt;
    }

private:
    const std::vector<std::vector<float>>& channels_;
};

class ChannelSink final : public ShiftSink {
public:
    ChannelSink(std::size_t channels, std::size_t frames) : channels_(channels) {
        for (auto& c : channels_) c.reserve(frames);
    }
    std::optional<std::string> write(const float* interleaved, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i)
            for (auto& c : channels_) c.push_back(*interleaved++);
        return std::nullopt;
    }
    std::vector<std::vector<float>> take() { return std::move(channels_); }

private:
    std::vector<std::vector<float>> channels_;
};

}  // namespace

// Repeats the arithmetic of Vocoder and Resampler and the pass-through test of shift_stream; a
// change in one must be made in the others, or the count no longer matches what is written. Past
// that test, 48000 frames at +12 give 96004 / 2 = 48002.
std::size_t shifted_frame_count(std::size_t frames, double semitones) {
    if (frames < kPassThroughFrames || std::abs(semitones) < kPassThroughShift) return frames;
    const double ratio = std::pow(2.0, semitones / 12.0);
    const double hop = static_cast<double>(kSynthesisHop) / ratio;
    const auto stretched = static_cast<std::size_t>(static_cast<double>(frames) * kSynthesisHop / hop) + 4;
    return static_cast<std::size_t>(static_cast<double>(stretched) / ratio);
}

std::optional<ShiftFailure> shift_stream(ShiftSource& source, double semitones, ShiftSink& sink,
                                         FftPlanner& planner, const ShiftProgress& progress) {
    if (source.frames() < kPassThroughFrames || std::abs(semitones) < kPassThroughShift)
        return pass_through(source, sink);
    // FftPlans throws when FFTW is not loaded; asking here turns that into a returned failure.
    if (auto fftw = planner.api(); !fftw) return ShiftFailure{false, std::move(fftw.error())};
    Vocoder vocoder(source, semitones, sink, planner);
    return vocoder.run(progress);
}

app::Expected<std::vector<std::vector<float>>, ShiftFailure> pitch_shift_offline(
    const std::vector<std::vector<float>>& channels, double semitones, const ShiftProgress& progress,
    FftPlanner& planner) {
    if (channels.empty()) return app::fail(ShiftFailure{false, "no channels"});
    if (channels[0].empty()) return app::fail(ShiftFailure{false, "empty audio"});
    for (const auto& c : channels)
        if (c.size() != channels[0].size()) return app::fail(ShiftFailure{false, "channels have different lengths"});
    // NaN would slip past the pass-through test, as every ordered comparison with it is false.
    if (!std::isfinite(semitones)) return app::fail(ShiftFailure{false, "semitones is not finite"});
    ChannelSource source(channels);
    ChannelSink sink(channels.size(), shifted_frame_count(channels[0].size(), semitones));
    if (auto failed = shift_stream(source, semitones, sink, planner, progress)) return app::fail(std::move(*failed));
    return sink.take();
}

}  // namespace orvane::infra::audio::player::pv
