// The live audio chain: the pitch shifter's cost per second of audio and its allocations
// after warm-up, and, over a paced PulseAudio sink of the benchmark's own, how long a seek
// and a pitch change take to reach the audio side, and how long a play takes to open.
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <numbers>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/audio/player/engine.hpp"
#include "infrastructure/audio/player/pitch_shift.hpp"
#include "infrastructure/audio/player/sample_signals.hpp"
#include "support/audio_fixtures.hpp"
#include "support/pulse_daemon.hpp"

namespace {
// Counts for the whole process, whichever thread allocates; shifter_cost takes the difference of
// two readings.
std::atomic<std::size_t> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions; GCC cannot see that these frees
// pair with the mallocs below.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    // Relaxed order is enough, because the counter guards no other data.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null without having failed, so one byte is requested instead and null
    // always means out of memory.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call this sized form instead of the plain one, so both must hand the block to
// free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace orvane::bench {
namespace {

using namespace infra::audio::player;

// Shifts the same synthetic music by several intervals, pulling it as fast as one thread can, and
// reports speed and allocations for each.
void shifter_cost() {
    const std::uint32_t rate = 48000;
    // 180 x 48000 = 8640000 frames, twice as many samples in stereo.
    const std::size_t frames = 180 * rate;
    std::vector<std::int16_t> music(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The three amplitudes add up to 0.6, so a sample stays within about 19660 and cannot
        // overflow 16 bits.
        const double v = 0.3 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 331 * t) +
                         0.1 * std::sin(2 * std::numbers::pi * 1245 * t);
        music[2 * i] = static_cast<std::int16_t>(v * 32767);
        music[2 * i + 1] = static_cast<std::int16_t>(v * 0.8 * 32767);
    }
    std::printf("pitch shifter, 180 s of 48 kHz stereo, one core:\n");
    for (int semitones : {6, -6, 2, 12}) {
        PitchShiftSource shifter(std::make_unique<infra::audio::player::testing::VectorSource>(music, 2, rate), std::make_shared<PitchCell>(semitones));
        std::vector<std::int16_t> step(240 * 2);  // 5 ms, as the sink asks
        // 400 steps of 5 ms. Buffers allocated on first use fall in here, outside both the timing
        // and the count.
        for (int i = 0; i < 400; ++i) shifter.read(step.data(), step.size());  // warm-up: 2 s
        const std::size_t before = g_allocations.load();
        const auto start = Clock::now();
        std::size_t out = 0;
        for (;;) {
            auto n = shifter.read(step.data(), step.size());
            out += n;
            // A short read alone does not end the loop; the source must also report that it has
            // finished.
            if (n < step.size() && shifter.finished()) break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // `out` counts samples of both channels, hence the division by 2 before the rate. The
        // warm-up steps are not in it.
        const double audio = static_cast<double>(out) / 2 / rate;
        std::printf("  %+3d semitones: %7.1fx realtime (%.3f s for %.1f s), %zu allocations after warm-up\n",
                    semitones, audio / seconds, seconds, audio, g_allocations.load() - before);
    }
}

// Measures three waits against a private daemon. A daemon that cannot be started or an output that
// stays closed skips the figures with a message, since a machine without sound is no error.
void paced_latencies() {
    test::PulseDaemon pulse;
    if (!pulse.start()) {
        std::printf("paced playback: no PulseAudio daemon could be started; skipped\n");
        return;
    }
    test::TempDir dir;
    const auto track = dir.path() / "long.wav";
    orvane::testing::run_ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=240 -ac 2 -c:a pcm_s16le",
                                track);
    // The temporary stream closes at the end of the statement, so the file is complete before ALSA
    // reads it. This file and both variables must be in place before the engine opens its first
    // device; they lead ALSA's default output to this daemon.
    std::ofstream(dir.path() / "asound.conf") << "pcm.!default { type pulse }\n";
    ::setenv("ALSA_CONFIG_PATH", (dir.path() / "asound.conf").c_str(), 1);
    ::setenv("PULSE_SERVER", pulse.server().c_str(), 1);

    auto ffmpeg = std::make_shared<infra::audio::FfmpegLibrary>();
    std::vector<double> opens;
    {
        // The block ends the engine before the hand-built chain below opens a stream of its own.
        AudioPlayerEngine engine(std::make_shared<AlsaOutputLayer>(), ffmpeg);
        for (int i = 0; i < 10; ++i) {
            auto t = Clock::now();
            engine.play(track, 0, 0, 1.0);
            opens.push_back(ms_since(t));
        }
        // Checked after the ten plays: without a sounding output their times would not be those of
        // a device opening, and they are dropped.
        if (!engine.sounding()) {
            std::printf("paced playback: the PulseAudio output did not open; skipped\n");
            return;
        }
    }

    // The chain itself, to see when the audio side plays the seek target and the new pitch.
    auto source = ResilientAudioSource::open(*ffmpeg, track);
    if (!source) return;
    // Shared with the sink: storing into this cell is the whole pitch change, with no call to the
    // sink.
    auto cell = std::make_shared<PitchCell>(0);
    auto sink = std::make_shared<PlaybackSink>(std::make_unique<RunAheadSource>(std::move(*source)), cell);
    AlsaOutputLayer layer;
    auto stream = layer.open(std::nullopt, sink->format());
    if (!stream || !(*stream)->attach(sink)) return;
    sink->play();
    // Lets playback get under way, so the first seek is not measured against a stream that is
    // still starting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> seeks, pitches;
    for (int i = 0; i < 200; ++i) {
        // Targets run 10, 47, 84 and so on, wrapping at 200: i = 6 gives 222 % 200 + 10 = 32. They
        // stay between 10 and 209, inside the 240 s track, and mix forward with backward jumps.
        const double target = 10.0 + (i * 37) % 200;
        auto t = Clock::now();
        sink->try_seek(target);
        // The step after the flush plays the target's first samples.
        while (sink->position() <= target && ms_since(t) < 1000) std::this_thread::sleep_for(std::chrono::microseconds(100));
        // A seek not seen within a second is recorded at about 1000 ms, not left out, so it shows
        // in the upper percentiles.
        seeks.push_back(ms_since(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (int i = 0; i < 200; ++i) {
        // Starts at -3 from the cell's 0 and then alternates, so every store is a real change and
        // the wait below cannot end on the old value.
        const int semitones = i % 2 ? 3 : -3;
        auto t = Clock::now();
        cell->store(semitones);
        while (sink->output_pitch() != semitones && ms_since(t) < 1000)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        pitches.push_back(ms_since(t));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    sink->stop();
    std::printf("paced playback on PulseAudio (device buffer 60 ms after each figure, steps of 5 ms):\n");
    print_latencies("  play: device open", opens);
    print_latencies("  seek: call until the target's first step", seeks);
    print_latencies("  pitch: store until the first shifted step", pitches);
}

}  // namespace
}  // namespace orvane::bench

// The shifter goes first, while no daemon or playback thread exists that could add to the
// process-wide allocation count.
int main() {
    orvane::bench::shifter_cost();
    orvane::bench::paced_latencies();
}
