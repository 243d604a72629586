/*
 * Records an input into WAV takes on one worker thread and meters it without recording on another.
 * Each worker owns an `Input`, whose stream callback fills a buffer that the worker empties once
 * per tick. The recording worker meters that block, moves on to a new file when the size limit is
 * near, writes, and publishes levels. The session with its open take is shared under session_mu_;
 * stopping joins the worker first and closes the file afterwards. A lost input does not end a
 * take, since silence or a test tone fills the time.
 */
#include "infrastructure/recording/audio_recorder_engine.hpp"

#include <cmath>
#include <system_error>

#include "domain/recording/audio_blocks.hpp"
#include "domain/recording/naming.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/audio/alsa_pcm.hpp"
#include "infrastructure/audio/capture_stream.hpp"
#include "infrastructure/audio/device_names.hpp"
#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/logging/tracing.hpp"
#include "infrastructure/recording/input_devices.hpp"
#include "infrastructure/recording/recording_store.hpp"
#include "infrastructure/shared/system_clock.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::infra::recording {

namespace {

using namespace std::chrono_literals;
using app::recording::LevelReport;
using app::recording::SplitOutcome;
using app::recording::Take;
using app::recording::TelemetrySink;
using Clock = std::chrono::steady_clock;
namespace rec = domain::recording;

// Blocks are turned into interleaved stereo on arrival, whatever the device delivers, so one frame
// is two samples, or 4 bytes on disk.
constexpr std::uint16_t kChannels = 2;
// Without a readable device configuration a take is written at this rate.
constexpr std::uint32_t kFallbackRate = 44100;
// A lost input is looked for again this often.
constexpr auto kReopenEvery = 1s;
// The most silence one tick adds for a missing input: a longer pause of the worker (the
// computer suspended) is not filled in.
constexpr auto kLongestGap = 5s;
// The least time between header updates and between syncs. write_locked checks both after a write,
// so neither happens while there is nothing to write.
constexpr auto kHeaderEvery = 1s;
constexpr auto kSyncEvery = 3s;
// Audio kept for a retry while the disk refuses writes; older audio is given up beyond this.
constexpr std::size_t kMaxPendingSeconds = 30;
// Attempts at a free file name when another writer takes the chosen one first.
constexpr int kCreateAttempts = 16;
// The worker's sleep is cut into steps this long so that a stop ends it quickly.
constexpr auto kSleepStep = 10ms;

auto log() { return logging::logger("orvane_infrastructure::recording::engine"); }

LevelReport rounded(bool recording, std::uint64_t elapsed, const rec::MeterResult& m) {
    return {recording, elapsed, rec::round_db(m.peak_db), rec::round_db(m.rms_db), rec::round_waveform(m.waveform)};
}

// Gives the name as text for callers and the journal. A name that is not UTF-8 is replaced by a
// fixed one there, while the path itself stays as it is.
std::string file_name_of(const std::filesystem::path& path) {
    auto name = path.filename().native();
    return fs::is_valid_utf8(name) ? name : "recording.wav";
}

// Sleeps for what the work left of the tick; a tick that overran returns at once. With a 50 ms
// tick and 18 ms of work the remaining 32 ms pass in steps of 10, 10, 10 and 2, with `stop` looked
// at before each.
void sleep_rest_of_tick(Clock::time_point tick_start, std::chrono::milliseconds tick, const std::atomic<bool>& stop) {
    for (;;) {
        auto left = tick - (Clock::now() - tick_start);
        if (left <= Clock::duration::zero() || stop) return;
        std::this_thread::sleep_for(std::min<Clock::duration>(left, kSleepStep));
    }
}

}  // namespace

// One file being written, with what close_take needs to describe it. A split or a rollover
// replaces the whole object, so the counters, peaks and log flags start afresh with the new file.
struct AudioRecorderEngine::OpenTake {
    std::string id;
    std::string name;
    std::string service_date;
    std::filesystem::path dir;
    std::unique_ptr<TakeFile> file;
    std::vector<double> peaks;
    // Counts single samples over both channels, not frames, and only those the file has accepted.
    std::uint64_t samples_written = 0;
    Clock::time_point started;
    std::uint32_t sample_rate = kFallbackRate;
    // A refused write is retried on every tick; the flag keeps its error to one log line per take.
    bool write_error_logged = false;
    bool drop_logged = false;
};

// The recording in progress, guarded by session_mu_. It exists from start until stop moves it out,
// and its presence is what refuses a second start and ends monitoring.
struct AudioRecorderEngine::Session {
    OpenTake take;
    std::vector<std::int16_t> pending;  // samples the disk has not taken yet
    Clock::time_point header_at;
    Clock::time_point synced_at;
};

// The capture side of a worker: the open stream, what it delivered since the last tick, and
// opening it again after it was lost.
struct AudioRecorderEngine::Input {
    // A failed first attempt is no error for the owner: the stream stays null and `maintain` tries
    // again.
    Input(AudioRecorderEngine& engine, std::optional<std::string> device, std::optional<std::uint32_t> rate)
        : engine(engine), device(std::move(device)), rate(rate) {
        open();
    }

    // Drops a failed stream and tries a missing one again, about once a second.
    void maintain() {
        // The error callback only raises the flag; dropping the stream is left to the worker that
        // calls this.
        if (stream && failed) {
            stream.reset();
            failed = false;
            log()->error("the input stopped: {}; recording silence until it returns", failure);
            lost = true;
        }
        // The second counts from the last attempt and not from the loss. A stream opened 20 s ago
        // that has just failed is therefore reopened in this same call, and only if that fails
        // does the next try wait.
        if (!stream && Clock::now() - attempted >= kReopenEvery) open();
    }

    // Swapping keeps the lock short, so the capture callback hardly waits, and leaves the buffer
    // empty for the next tick.
    std::vector<float> take_samples() {
        std::vector<float> out;
        std::lock_guard lock(buffer_mu);
        out.swap(buffer);
        return out;
    }

    // Success returns from the middle; the other paths fall through to the end with their reason
    // in `why`, leaving the stream null.
    void open() {
        attempted = Clock::now();
        // Resolved again on every attempt, so a device that came back, or another default input
        // when the wanted one is gone, is picked up.
        auto raw = engine.resolve_input_device(device);
        std::string why;
        if (raw) {
            auto config = audio::default_config(*engine.options_.alsa, *raw, audio::Direction::Capture);
            if (config && config->channels > 0) {
                // A WAV file has one rate for its whole length. A take begun at 48000 Hz asks for
                // 48000 again even if the device now reports 44100; monitoring passes no rate and
                // keeps the device's own.
                if (rate) config->rate = *rate;
                if (config->format == audio::SampleFormat::Other) {
                    why = "sample format " + config->format_name + " is not supported";
                } else {
                    {
                        // Emptied before the new stream can deliver, so nothing left from the
                        // previous one comes first. The reserve counts floats: at 48000 Hz it
                        // holds 24000 stereo frames, half a second.
                        std::lock_guard lock(buffer_mu);
                        buffer.clear();
                        buffer.reserve(config->rate);
                    }
                    auto opened = audio::CaptureStream::open(*engine.options_.alsa, *raw, *config, callbacks());
                    if (opened) {
                        stream = std::move(opened.value());
                        if (lost) log()->info("the input {} is back", *raw);
                        lost = false;
                        return;
                    }
                    why = opened.error();
                }
            } else {
                why = "its configuration cannot be read";
            }
        } else {
            why = "there is no such input and no default input";
        }
        // Warned about once per outage: later attempts find `lost` set, and so does the first one
        // after a stream that `maintain` has already reported.
        if (!lost) log()->warn("no input to record from ({}): {}", device.value_or("default"), why);
        lost = true;
    }

    // Both callbacks hold `this`, so the object must stay where it is while a stream is open; the
    // mutex member already rules out moving it.
    audio::CaptureStream::Callbacks callbacks() {
        return {[this](const audio::SampleBlock& block) {
                    std::lock_guard lock(buffer_mu);
                    // `data` is untyped, so the format picks the cast; in each case the samples
                    // end up as stereo floats in the buffer.
                    switch (block.format) {
                        case audio::SampleFormat::S16:
                            rec::push_interleaved_stereo(
                                buffer, {static_cast<const std::int16_t*>(block.data), block.samples}, block.channels);
                            break;
                        case audio::SampleFormat::U16:
                            rec::push_interleaved_stereo(
                                buffer, {static_cast<const std::uint16_t*>(block.data), block.samples}, block.channels);
                            break;
                        case audio::SampleFormat::F32:
                            rec::push_interleaved_stereo(buffer, {static_cast<const float*>(block.data), block.samples},
                                                         block.channels);
                            break;
                        // `open` refuses this format before a stream starts, so the case only
                        // completes the switch.
                        case audio::SampleFormat::Other: break;
                    }
                },
                [this](const std::string& error) {
                    {
                        // The text is stored before the flag goes up, so a worker that sees the
                        // flag finds the reason for its log line.
                        std::lock_guard lock(buffer_mu);
                        failure = error;
                    }
                    failed = true;
                }};
    }

    AudioRecorderEngine& engine;
    std::optional<std::string> device;
    std::optional<std::uint32_t> rate;  // the take's rate, which a reopened stream must keep
    std::mutex buffer_mu;
    std::vector<float> buffer;
    std::string failure;
    std::atomic<bool> failed{false};
    // Declared after the buffer, its mutex and the flag, and so destroyed before them: the
    // stream's callbacks use all three.
    std::unique_ptr<audio::CaptureStream> stream;
    Clock::time_point attempted;
    bool lost = false;
};

AudioRecorderEngine::AudioRecorderEngine(RecorderOptions options) : options_(std::move(options)) {}

// The worker is joined before the file is finalized, because it writes its last samples on the way
// out. A session still open here yields no `Take`, and its journal entry is not released.
AudioRecorderEngine::~AudioRecorderEngine() {
    stop_monitoring();
    recording_stop_ = true;
    std::lock_guard lock(recorder_mu_);
    if (recorder_.joinable()) recorder_.join();
    std::lock_guard session(session_mu_);
    if (session_ && session_->take.file) session_->take.file->finalize();
}

// Pairs each listed device with its raw ALSA name, which resolve_input_device needs. An input
// whose configuration cannot be read stays a candidate, just without a channel count.
std::vector<std::pair<app::recording::InputDevice, std::string>> AudioRecorderEngine::devices_with_raw() {
    std::vector<InputCandidate> candidates;
    for (const auto& hint : audio::pcm_hints(*options_.alsa)) {
        if (!hint.input) continue;
        std::optional<unsigned> channels;
        if (auto config = audio::default_config(*options_.alsa, hint.name, audio::Direction::Capture)) channels = config->channels;
        candidates.push_back({hint.name, channels});
    }
    return list_input_devices(candidates, audio::default_device(*options_.alsa, audio::Direction::Capture),
                              [](std::string_view raw) { return audio::friendly_audio_device_name(raw); });
}

std::vector<app::recording::InputDevice> AudioRecorderEngine::devices() {
    std::vector<app::recording::InputDevice> out;
    for (auto& [device, raw] : devices_with_raw()) out.push_back(std::move(device));
    return out;
}

// Turns an id, a display name or a raw name into the raw name of an input that exists now. " USB
// Mic " is trimmed, matched against the listed names and replaced by that device's raw name.
std::optional<std::string> AudioRecorderEngine::resolve_input_device(const std::optional<std::string>& text) {
    if (text) {
        auto wanted = std::string(domain::trim_unicode(*text));
        if (!wanted.empty()) {
            for (const auto& [device, raw] : devices_with_raw()) {
                if (device.id == wanted || device.name == wanted || raw == wanted) {
                    wanted = raw;
                    break;
                }
            }
            // A text that matched no listed device is tried as a raw name itself. A listed one is
            // confirmed here too, against a fresh set of hints.
            for (const auto& hint : audio::pcm_hints(*options_.alsa))
                if (hint.input && hint.name == wanted) return hint.name;
        }
    }
    // Reached without a text, with a blank one, or with one that names no present input. The
    // result is empty when there is no default either.
    return audio::default_device(*options_.alsa, audio::Direction::Capture);
}

// Creates the file and its journal entry without touching the session, so a caller can open the
// next take while the current one is still in use, and lose nothing if this fails.
app::Expected<AudioRecorderEngine::OpenTake, std::string> AudioRecorderEngine::open_take(
    const std::filesystem::path& dir, const std::string& service_date, const std::string& name,
    std::uint32_t sample_rate) {
    auto now_ms = SystemClock().now_ms();
    auto file_name = rec::wav_file_name(service_date, name, now_ms);
    std::string error = "no free file name";
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        auto path = unique_recording_path(dir, file_name);
        auto created = TakeFile::create(*options_.sndfile, path, sample_rate, kChannels);
        if (!created) {
            error = created.error().message;
            // Another writer can take the name between the choice of the path and the creation.
            // Only then is a fresh name worth trying; a full disk or a missing permission would
            // meet that one as well.
            if (created.error().exists) continue;
            break;
        }
        OpenTake take;
        take.id = "rec-" + random_uuid();
        take.name = name;
        take.service_date = service_date;
        take.dir = dir;
        take.file = std::move(created.value());
        take.started = Clock::now();
        take.sample_rate = sample_rate;
        // Added once the file exists. A failure is logged and the take is recorded all the same.
        if (options_.journal &&
            !options_.journal->add({take.id, name, service_date, file_name_of(path), path, sample_rate}))
            log()->error("take {} is not in the journal: a crash would leave it unlisted", take.id);
        return take;
    }
    return app::fail(error);
}

// Finalizes the file and describes it, leaving `take` without one. Pending samples are not written
// here, so callers run write_locked first; the journal entry stays, unlike in discard_take.
Take AudioRecorderEngine::close_take(OpenTake& take) {
    Take out;
    out.id = take.id;
    out.name = take.name;
    out.service_date = take.service_date;
    out.path = take.file ? take.file->path() : std::filesystem::path();
    if (take.file) {
        if (auto error = take.file->finalize()) {
            // The audio is on the disk; only the header may be stale, which a repair sets right.
            log()->error("finishing {} failed: {}; repairing its header", out.path.string(), *error);
            repair_wav(out.path);
        }
        take.file.reset();
    }
    out.file_name = file_name_of(out.path);
    // At 48000 Hz a second is 96000 samples, so 480000 written samples give 5.0 s. Audio the disk
    // never took is not counted.
    const double per_second = static_cast<double>(kChannels) * take.sample_rate;
    out.duration = per_second > 0 ? static_cast<double>(take.samples_written) / per_second : 0.0;
    out.peaks = rec::take_peaks(std::move(take.peaks));
    return out;
}

// For a take that never got a worker. The result of `finalize` does not matter, as the file is
// removed next; a take without a file is left alone.
void AudioRecorderEngine::discard_take(OpenTake& take) {
    if (!take.file) return;
    auto path = take.file->path();
    take.file->finalize();
    take.file.reset();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (options_.journal) options_.journal->release(take.id);
}

app::Expected<std::string, std::string> AudioRecorderEngine::start(const std::string& track_name,
                                                                   const std::string& service_date,
                                                                   const std::optional<std::string>& device_id,
                                                                   const std::filesystem::path& output_dir,
                                                                   std::shared_ptr<TelemetrySink> sink) {
    // Must come before session_mu_ is taken: the monitor locks that mutex on each round, so
    // joining it with the lock held could wait forever.
    stop_monitoring();
    std::unique_lock session_lock(session_mu_);
    if (session_) return app::fail(std::string("Recording is already in progress"));

    std::error_code ec;
    std::filesystem::create_directories(output_dir, ec);
    if (ec) return app::fail("Failed to create output directory: " + ec.message());

    std::uint32_t rate = kFallbackRate;
    auto device = resolve_input_device(device_id);
    // The file's rate is fixed here from the device's configuration. When that cannot be read, the
    // fallback rate stays and the resolved name is dropped.
    if (device) {
        if (auto config = audio::default_config(*options_.alsa, *device, audio::Direction::Capture))
            rate = config->rate;
        else
            device.reset();
    }
    auto take = open_take(output_dir, service_date, track_name, rate);
    if (!take) return app::fail("Failed to create WAV writer: " + take.error());
    auto id = take->id;

    session_ = std::make_unique<Session>();
    session_->take = std::move(take.value());
    session_->header_at = session_->synced_at = Clock::now();
    // Released before recorder_mu_ is taken. `stop` joins the worker while holding recorder_mu_,
    // and that worker needs session_mu_ for its last write, so waiting here with both would block
    // all three. Where both are held, recorder_mu_ comes first.
    session_lock.unlock();

    // An earlier stop leaves this set, and the new worker would then end before its first tick.
    recording_stop_ = false;
    {
        std::lock_guard lock(telemetry_mu_);
        telemetry_ = sink;
    }
    // The resolved name keeps the worker on the input whose rate the file got; without one, the
    // caller's own text is passed on to be resolved again.
    std::optional<std::string> worker_device = device ? device : device_id;
    std::lock_guard lock(recorder_mu_);
    // Assigning to a std::thread that is still joinable ends the program.
    if (recorder_.joinable()) recorder_.join();
    try {
        recorder_ = std::thread([this, worker_device, sink, rate] { record(worker_device, sink, rate); });
    } catch (const std::system_error& e) {
        // Undoes what was set up above: the file and its journal entry go, and with the session
        // gone a later start is not refused.
        std::lock_guard relock(session_mu_);
        discard_take(session_->take);
        session_.reset();
        return app::fail(std::string("Failed to spawn recording worker: ") + e.what());
    }
    return id;
}

// Appends the samples to those refused earlier and offers all of them to the file in order; an
// empty vector is just another retry. The caller holds session_mu_ or, as in `stop`, is the sole
// owner of the session.
void AudioRecorderEngine::write_locked(Session& session, std::vector<std::int16_t> samples) {
    auto& take = session.take;
    if (!take.file) return;
    // In samples: 30 s at 48000 Hz in stereo are 2,880,000.
    const std::size_t limit = kMaxPendingSeconds * take.sample_rate * kChannels;
    if (session.pending.empty()) {
        session.pending = std::move(samples);
    } else {
        session.pending.insert(session.pending.end(), samples.begin(), samples.end());
    }
    if (session.pending.size() > limit) {
        auto drop = session.pending.size() - limit;
        // Drops whole frames only: a surplus of 4801 samples becomes 4802. An odd number would
        // swap left and right in everything that follows.
        drop += drop % kChannels;
        session.pending.erase(session.pending.begin(), session.pending.begin() + static_cast<std::ptrdiff_t>(drop));
        if (!take.drop_logged)
            log()->error("the disk has refused audio of take {} for {} s; the oldest is given up", take.id,
                         kMaxPendingSeconds);
        take.drop_logged = true;
    }
    if (session.pending.empty()) return;
    // The file may take only part. What it took leaves the front of the queue, and the rest goes
    // out ahead of the next tick's samples.
    auto written = take.file->write(session.pending);
    take.samples_written += written;
    session.pending.erase(session.pending.begin(), session.pending.begin() + static_cast<std::ptrdiff_t>(written));
    if (!session.pending.empty() && !take.write_error_logged) {
        log()->error("writing {} failed: {}; retrying every tick", take.file->path().string(), take.file->last_error());
        take.write_error_logged = true;
    }
    auto now = Clock::now();
    // With a 100 ms tick the header is updated at about every tenth write and the file synced at
    // about every thirtieth.
    if (now - session.header_at >= kHeaderEvery) {
        take.file->update_header();
        session.header_at = now;
    }
    if (now - session.synced_at >= kSyncEvery) {
        take.file->sync();
        session.synced_at = now;
    }
}

void AudioRecorderEngine::record(std::optional<std::string> device, std::shared_ptr<TelemetrySink> sink,
                                 std::uint32_t sample_rate) {
    Input input(*this, std::move(device), sample_rate);
    rec::VirtualGenerator generator(sample_rate);
    // Without an input the take goes on with silence (or the test tone) for the time that
    // passed, so its length still follows the clock.
    auto stand_in = [&](Clock::duration elapsed) {
        // A computer suspended for two hours adds 5 s, not two hours, of silence.
        elapsed = std::min<Clock::duration>(elapsed, kLongestGap);
        // 100 ms at 44100 Hz are 4410 frames, so the silent block holds 8820 zeros.
        auto frames = static_cast<std::size_t>(std::chrono::duration<double>(elapsed).count() * sample_rate);
        return options_.generator_without_input ? generator.block(frames) : std::vector<float>(frames * 2, 0.0f);
    };
    // The audio runs from the take's start, however long opening the input took.
    auto last_tick = Clock::now();
    {
        std::lock_guard lock(session_mu_);
        if (session_) last_tick = session_->take.started;
    }
    sleep_rest_of_tick(last_tick, options_.tick, recording_stop_);
    while (!recording_stop_) {
        auto tick_start = Clock::now();
        // Read before `maintain`, which may drop or open a stream: the block belongs to the state
        // before it. A tick in which the input comes back is still filled by the clock. The
        // samples are also taken first because opening a stream empties the buffer.
        bool live = input.stream != nullptr;
        auto block = input.take_samples();
        input.maintain();
        if (!live) block = stand_in(tick_start - last_tick);
        last_tick = tick_start;
        auto metered = rec::compute_audio_metrics(block);

        std::vector<std::pair<Take, SplitOutcome>> rolled;
        {
            std::lock_guard lock(session_mu_);
            // Without a session there is no file to write to, so the worker ends.
            if (!session_) break;
            auto& take = session_->take;
            auto samples = std::move(metered.samples);
            // What still fits goes into this file; the rest starts the next one.
            while (take.file) {
                // Samples still waiting for the disk count too, at 2 bytes each, since they will
                // land in this same file.
                const std::uint64_t used = take.file->data_bytes() + session_->pending.size() * 2;
                if (used + samples.size() * 2 <= options_.max_data_bytes) break;
                auto next = open_take(take.dir, take.service_date, take.name, take.sample_rate);
                if (!next) {
                    if (!take.write_error_logged)
                        log()->error("take {} is near the WAV size limit and no next file opens: {}", take.id,
                                     next.error());
                    take.write_error_logged = true;
                    // The take goes on in the current file, and the next tick tries to open
                    // another.
                    break;
                }
                // With a limit of 1000 bytes, 990 used and 20 new samples (40 bytes), there is
                // room for 5 samples, cut to 4 to keep frames whole. The other 16 go round the
                // loop again, now measured against the new file.
                std::size_t fit = used < options_.max_data_bytes ? (options_.max_data_bytes - used) / 2 : 0;
                fit = std::min(fit - fit % kChannels, samples.size());
                write_locked(*session_, {samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(fit)});
                samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(fit));
                auto closed = close_take(take);
                // Samples the disk still refuses belong to the closed file and must not open the
                // next one.
                session_->pending.clear();
                take = std::move(next.value());
                // Only collected here, because the listener is called once session_mu_ is free.
                rolled.emplace_back(std::move(closed), SplitOutcome{take.id, file_name_of(take.file->path()), {}});
            }
            write_locked(*session_, std::move(samples));
            // `take` refers to the session's take, so after a rollover the whole tick's peak goes
            // to the new file.
            take.peaks.push_back(metered.waveform);
            // Counted from the start of the current file, so it returns to zero after a split or
            // rollover.
            auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - take.started).count();
            // Published with session_mu_ held: a sink that called start, split_track or stop from
            // here would block its own thread.
            sink->publish(rounded(true, static_cast<std::uint64_t>(elapsed), metered));
        }
        if (!rolled.empty()) {
            // A listener may split the track, but it must not call on_rollover, which needs the
            // lock held here, or `stop`, which would join the thread it runs on.
            std::lock_guard lock(listener_mu_);
            for (const auto& [closed, next] : rolled)
                if (listener_) listener_(closed, next);
        }
        sleep_rest_of_tick(tick_start, options_.tick, recording_stop_);
    }
    // What the input delivered (or the time that passed without one) since the last tick still
    // belongs to the take.
    auto rest = input.stream ? input.take_samples() : stand_in(Clock::now() - last_tick);
    auto metered = rec::compute_audio_metrics(rest);
    std::lock_guard lock(session_mu_);
    // During a stop the session is still in place, since `stop` takes it only after joining this
    // thread.
    if (session_) write_locked(*session_, std::move(metered.samples));
}

// Ends the current file and carries on in a new one under the given name, while the worker and its
// input keep running. The session lock makes the worker's next write go to the new file.
app::Expected<SplitOutcome, std::string> AudioRecorderEngine::split_track(const std::string& name) {
    std::lock_guard lock(session_mu_);
    if (!session_) return app::fail(std::string("No active recording to split"));
    auto& take = session_->take;
    // The next file opens first: when it cannot, the take goes on in the current one.
    auto next = open_take(take.dir, take.service_date, name, take.sample_rate);
    if (!next) return app::fail("Failed to create new WAV writer: " + next.error());
    // Gives samples the disk refused earlier a last try in the file they belong to.
    write_locked(*session_, {});
    session_->pending.clear();
    auto closed = close_take(take);
    take = std::move(next.value());
    // The header and sync intervals start anew with the new file.
    session_->header_at = session_->synced_at = Clock::now();
    return SplitOutcome{take.id, file_name_of(take.file->path()), std::move(closed)};
}

app::Expected<Take, std::string> AudioRecorderEngine::stop() {
    // Set before the join; the worker sees it within one sleep step or after finishing its current
    // tick.
    recording_stop_ = true;
    {
        // The worker writes its last samples before it ends.
        std::lock_guard lock(recorder_mu_);
        if (recorder_.joinable()) recorder_.join();
    }
    std::unique_ptr<Session> session;
    {
        std::lock_guard lock(session_mu_);
        // Moved out under the lock, so a second stop finds nothing and a new recording need not
        // wait while this file is closed.
        session = std::move(session_);
    }
    if (!session) return app::fail(std::string("No active recording to stop"));
    // No lock is needed any more: the worker has ended and the session belongs to this call alone.
    write_locked(*session, {});
    auto take = close_take(session->take);
    std::shared_ptr<TelemetrySink> sink;
    {
        std::lock_guard lock(telemetry_mu_);
        sink = telemetry_;
    }
    if (sink) {
        // Rounded to the nearest second, so 12.6 s is reported as 13, whereas the reports during
        // recording cut fractions off.
        auto seconds = std::round(take.duration);
        sink->publish(rec::stopped_report(seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0));
    }
    return take;
}

void AudioRecorderEngine::start_monitoring(const std::optional<std::string>& device_id,
                                           std::shared_ptr<TelemetrySink> sink) {
    {
        std::lock_guard lock(session_mu_);
        // Recording publishes levels itself, so the request is dropped without an error.
        if (session_) return;
    }
    stop_monitoring();
    // Cleared after stop_monitoring, which sets it; the other way round the new thread would end
    // at once.
    monitor_stop_ = false;
    std::lock_guard lock(monitor_mu_);
    try {
        monitor_ = std::thread([this, device_id, sink] { monitor(device_id, sink); });
    } catch (const std::system_error&) {
        // Without a thread there is simply no metering.
    }
}

void AudioRecorderEngine::stop_monitoring() {
    // Set before the join, which would otherwise wait for a loop that has no reason to end. The
    // monitor never takes monitor_mu_, so it can be joined with that lock held.
    monitor_stop_ = true;
    std::lock_guard lock(monitor_mu_);
    if (monitor_.joinable()) monitor_.join();
}

// Meters the input without keeping any audio. It opens the device at its own rate and lets go of
// it when the thread ends.
void AudioRecorderEngine::monitor(std::optional<std::string> device, std::shared_ptr<TelemetrySink> sink) {
    Input input(*this, std::move(device), std::nullopt);
    while (!monitor_stop_) {
        {
            std::lock_guard lock(session_mu_);
            // Leaves the input to a recording that has begun.
            if (session_) break;
        }
        auto tick_start = Clock::now();
        // A failed stream counts as missing at once, and the level report then holds default
        // values; nothing stands in for it, as there is no length to keep.
        bool live = input.stream && !input.failed;
        auto block = input.take_samples();
        input.maintain();
        auto metered = live ? rec::compute_audio_metrics(block) : rec::MeterResult{};
        sink->publish(rounded(false, 0, metered));
        sleep_rest_of_tick(tick_start, options_.tick, monitor_stop_);
    }
}

void AudioRecorderEngine::on_rollover(RolloverListener listener) {
    // The worker calls the listener under the same lock, so once this returns the previous one is
    // neither running nor called again.
    std::lock_guard lock(listener_mu_);
    listener_ = std::move(listener);
}

}  // namespace orvane::infra::recording
