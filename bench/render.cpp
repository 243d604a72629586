// Offline renders: a 180 s stereo track that sounds like music, rendered at ±2, ±4 and ±6
// semitones, each in a fresh child process, with the wall and CPU time of each stage (decode,
// shift, encode) and the peak memory; the same track through `rubberband -q -p ST` then
// `lame --quiet -b 320 -q 0` as the anchor; the pitch and length of a rendered 10 s sine; and
// the peak memory of a 20-minute render beside the 180 s one. Prints figures; downloads nothing.
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/audio/player/render/pv_pitch_renderer.hpp"
#include "support/render_audio.hpp"
#include "support/scratch_dir.hpp"
#include "support/tone_measure.hpp"

// Synthesises a music-like WAV and a sine in a scratch directory, runs the pitch renderer on them
// at several shifts and prints a line per run. Each render happens in a forked child that times
// its own stages from the progress callback and sends the figures back through a pipe as one
// struct; the parent adds the peak memory that wait4 reports for that child. The tools that serve
// as the anchor are spawned with this process's environment and timed from outside. A failed
// render is marked as such and the run goes on.
extern char** environ;

namespace orvane::bench {
namespace {

namespace fsys = std::filesystem;
using infra::audio::player::render::PvPitchRenderer;

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }
// User plus system time summed over all threads of the process, so a stage that uses several
// threads can show more CPU seconds than wall seconds.
double cpu_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds_of(u.ru_utime) + seconds_of(u.ru_stime);
}

// Plucked chords every 2 s over a pad, a click every 0.5 s, pink noise at -30 dBFS and two
// voices panned apart, from a seeded generator.
void write_music(const fsys::path& path, double seconds, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) std::exit(1);
    const double scale[] = {0, 2, 4, 5, 7, 9, 11};
    std::vector<double> chord(3), melody(2);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;  // pink noise filter state
    std::vector<float> block;
    block.reserve(2 * kRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const std::size_t bar = i / (2 * kRate);
        if (i % (2 * kRate) == 0) {
            const int root = static_cast<int>(random() % 7);
            // Builds a triad by stacking every second degree of the scale; a degree past the
            // seventh wraps round and gains an octave. Root 5 takes degrees 5, 7 and 9, which are
            // 9, 12 and 16 semitones above 220 Hz.
            for (int n = 0; n < 3; ++n)
                chord[n] = 220.0 * std::pow(2.0, (scale[(root + 2 * n) % 7] + 12 * ((root + 2 * n) / 7)) / 12.0);
        }
        if (i % (kRate / 2) == 0)
            for (int v = 0; v < 2; ++v) melody[v] = 440.0 * std::pow(2.0, scale[random() % 7] / 12.0 + v * 0.5);
        const double in_bar = t - 2.0 * static_cast<double>(bar);
        double pluck = 0, pad = 0;
        for (int n = 0; n < 3; ++n) {
            // The three notes are strummed 80 ms apart, so the last starts 0.16 s into the bar.
            // Before its start a note adds nothing, as a negative time would turn the decay into
            // growth.
            const double since = in_bar - 0.08 * n;
            if (since >= 0)
                for (int h = 1; h <= 8; ++h)
                    pluck += std::exp(-since * (2.0 + h)) / h * std::sin(2 * kPi * chord[n] * h * since);
            pad += 0.04 * std::min(1.0, in_bar / 0.5) * std::sin(2 * kPi * chord[n] / 2 * t + 0.3 * std::sin(2 * kPi * 5 * t));
        }
        const double since_click = t - 0.5 * std::floor(t / 0.5);
        const double click = since_click < 0.003 ? 0.4 * unit(random) * (1 - since_click / 0.003) : 0.0;
        const double white = unit(random);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362) * 0.11 * 0.0316 * std::sqrt(2.0);
        // Stored only after the sum above has used the old value, so the filter mixes in the noise
        // of the previous sample; moving it up would change the spectrum.
        b6 = white * 0.115926;
        double voice[2];
        for (int v = 0; v < 2; ++v) {
            const double f = melody[v] * (1 + 0.01 * std::sin(2 * kPi * 5.5 * t + v));
            voice[v] = 0.08 * (std::sin(2 * kPi * f * t) + 0.5 * std::sin(4 * kPi * f * t) + 0.25 * std::sin(6 * kPi * f * t));
        }
        const double common = 0.12 * pluck + pad + click + pink;
        block.push_back(static_cast<float>(common + 0.85 * voice[0] + 0.15 * voice[1]));
        block.push_back(static_cast<float>(common + 0.15 * voice[0] + 0.85 * voice[1]));
        // The block is written out once it holds 88,200 values, one second of stereo, and at the
        // last frame whatever its size. Its memory therefore doesn't grow with the length of the
        // track. The count passed is of single values, not frames.
        if (block.size() >= 2 * kRate || i + 1 == frames) {
            sf_write_float(file, block.data(), static_cast<sf_count_t>(block.size()));
            block.clear();
        }
    }
    sf_close(file);
}

// Travels through the pipe as raw bytes, which works because parent and child are the same program
// and the struct holds no pointers. The zero in ok doubles as the failure mark: a child that dies
// before writing leaves the parent's copy at its defaults.
struct StageFigures {
    double wall[3] = {};  // decode, shift, encode
    double cpu[3] = {};
    long peak_kib = 0;
    int ok = 0;
};

// Renders in a child process; the figures it measured.
StageFigures render_in_child(const fsys::path& source, const fsys::path& destination, double semitones) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        StageFigures f;
        PvPitchRenderer renderer(std::make_shared<infra::audio::player::pv::FftPlanner>(),
                                 std::make_shared<infra::audio::FfmpegLibrary>());
        auto start = Clock::now();
        double cpu_start = cpu_now();
        int stage = 0;
        // Closes every stage before the given one and restarts both clocks. The closing mark(3)
        // fills whatever the callback didn't reach: with no progress reported at all, the whole
        // time lands in the first stage and the others come out near zero.
        auto mark = [&](int next) {
            while (stage < next) {
                f.wall[stage] = ms_since(start) / 1000;
                f.cpu[stage] = cpu_now() - cpu_start;
                start = Clock::now();
                cpu_start = cpu_now();
                ++stage;
            }
        };
        // The stage borders come from the progress value: below 0.05 counts as decoding, up to and
        // including 0.75 as shifting, the rest as encoding. A first report of 0.8 passes both
        // tests in one call.
        auto outcome = renderer.render(source, destination, semitones, [&](double x) {
            if (x >= 0.05 && stage == 0) mark(1);
            if (x > 0.75 && stage == 1) mark(2);
        }, [] { return false; });
        mark(3);
        f.ok = outcome.kind == app::media::RenderOutcome::Kind::Success;
        if (!f.ok) std::fprintf(stderr, "render failed: %s\n", outcome.message.c_str());
        (void)!write(fds[1], &f, sizeof f);
        // _exit skips the exit handlers and the stdio flush that belong to the state copied from
        // the parent.
        _exit(0);
    }
    // The parent must drop its own write end first; with it open, the read would wait for ever if
    // the child died without writing.
    close(fds[1]);
    StageFigures f;
    (void)!read(fds[0], &f, sizeof f);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // Set after the read, which overwrites the whole struct. On Linux the unit is KiB.
    f.peak_kib = usage.ru_maxrss;
    return f;
}

struct CommandFigures {
    double wall = 0, cpu = 0;
    bool ok = false;
};

CommandFigures run_command(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    CommandFigures f;
    // The tools' own chatter (rubberband prints its ratios) would break up the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return f;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    f.wall = ms_since(start) / 1000;
    f.cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return f;
}

bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0; }

}  // namespace
}  // namespace orvane::bench

int main() {
    using namespace orvane::bench;
    // Figures appear as they are measured; the children start with nothing buffered.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    orvane::testing::ScratchDir scratch;
    const auto dir = scratch.path();
    const auto music = dir / "music.wav";
    const auto sine = dir / "sine.wav";
    write_music(music, 180, 2026);
    orvane::testing::write_sndfile_wav(sine, {orvane::testing::sine_wave(440, 10 * kRate, kRate)}, kRate);
    const bool anchor = have("rubberband") && have("lame");
    if (!anchor) std::printf("anchor: rubberband or lame missing (bench/setup installs them)\n");

    std::printf("180 s stereo 44.1 kHz, source to MP3 (each render in a fresh process)\n");
    std::printf("%6s %22s %22s %22s %9s %10s %10s %8s\n", "shift", "decode wall/cpu s", "shift wall/cpu s",
                "encode wall/cpu s", "peak MiB", "total s", "anchor s", "ratio");
    long peak_180 = 0;
    for (int s : {-6, -4, -2, 2, 4, 6}) {
        const auto f = render_in_child(music, dir / "ours.mp3", s);
        const double total = f.wall[0] + f.wall[1] + f.wall[2];
        peak_180 = std::max(peak_180, f.peak_kib);
        double anchor_s = 0;
        if (anchor) {
            // lame reads the WAV that rubberband has just written, so they run in turn and their
            // wall times add up. Unless both succeed the anchor stays 0, and the ratio is then
            // printed as 0 instead of being divided.
            auto rb = run_command({"rubberband", "-q", "-p", std::to_string(s), music.string(), (dir / "rb.wav").string()});
            auto lame = run_command({"lame", "--quiet", "-b", "320", "-q", "0", (dir / "rb.wav").string(),
                                     (dir / "rb.mp3").string()});
            if (rb.ok && lame.ok) anchor_s = rb.wall + lame.wall;
        }
        std::printf("%+6d %10.2f/%-10.2f %10.2f/%-10.2f %10.2f/%-10.2f %9.1f %10.2f %10.2f %8.2f%s\n", s, f.wall[0],
                    f.cpu[0], f.wall[1], f.cpu[1], f.wall[2], f.cpu[2], f.peak_kib / 1024.0, total, anchor_s,
                    anchor_s > 0 ? total / anchor_s : 0.0, f.ok ? "" : "  (failed)");
    }
    std::printf("goal: ours / anchor <= 0.8\n\n");

    std::printf("10 s 440 Hz sine: pitch and length after the render\n");
    std::printf("%6s %12s %12s %10s %12s %12s\n", "shift", "f0 Hz", "want Hz", "error %", "frames", "diff frames");
    for (int s : {-6, -4, -2, 2, 4, 6}) {
        const auto f = render_in_child(sine, dir / "sine.mp3", s);
        auto out = orvane::testing::decode_audio(dir / "sine.mp3");
        if (!f.ok || !out) {
            std::printf("%+6d failed\n", s);
            continue;
        }
        const auto n = out->frames();
        // Measures over the middle 80 % so that the start and end of the file stay out of the
        // figure; 441,000 frames give 44,100 to 396,900.
        const double f0 = orvane::testing::crossing_frequency(out->samples[0], kRate, n / 10, 9 * n / 10);
        // Twelve semitones double the frequency: -6 wants 311.13 Hz, +2 wants 493.88 Hz.
        const double want = 440 * std::pow(2.0, s / 12.0);
        std::printf("%+6d %12.4f %12.4f %10.4f %12zu %+12ld\n", s, f0, want, 100 * (f0 - want) / want, n,
                    static_cast<long>(n) - 10 * kRate);
    }
    std::printf("goal: error within 0.05 %%, frames within one block of 4096\n\n");

    const auto long_track = dir / "long.wav";
    write_music(long_track, 20 * 60, 7);
    const auto f = render_in_child(long_track, dir / "long.mp3", 2);
    // peak_180 is the highest of the six shifts above, while the long track is rendered at +2
    // only.
    std::printf("peak memory: 180 s %.1f MiB, 20 min %.1f MiB (+2 semitones, %.1f s)%s\n", peak_180 / 1024.0,
                f.peak_kib / 1024.0, f.wall[0] + f.wall[1] + f.wall[2], f.ok ? "" : "  (failed)");
    std::printf("goal: both within the same bound\n");
    return 0;
}
