/*
 * Runs one track at a time as a three-state mode: idle, a real sink on an output stream, or a
 * virtual clock. `play` retires the old track, opens the file, starts a detached output thread,
 * waits for its message and attaches the sink to the stream; a failure on that path switches to
 * the clock instead. The other calls act on whichever mode is current. Where both locks are
 * needed, `command_mu_` is taken before `state_mu_`, and an output thread reaches the engine only
 * through its shared `OutputThread` record.
 */
#include "infrastructure/audio/player/engine.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <system_error>
#include <thread>

#include "infrastructure/audio/player/source.hpp"
#include "infrastructure/logging/tracing.hpp"

namespace orvane::infra::audio::player {

namespace {

auto log() { return logging::logger("orvane_infrastructure::audio::player::engine"); }

using Steady = std::chrono::steady_clock;

// How long a busy device is left before the next try, and how long the engine's end waits for
// its stream to close.
constexpr auto kBusyRetry = std::chrono::milliseconds(20);
constexpr auto kCloseWait = std::chrono::seconds(1);

// The path in double quotes with quotes, backslashes and control characters escaped.
std::string debug_quoted(const std::filesystem::path& path) {
    std::string out = "\"";
    for (unsigned char c : path.string()) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// These ids lead to an open without a device name, so the layer picks its default.
// "soundcard-output-1" belongs here because the device list sorts the default first.
bool opens_default(const std::optional<std::string>& id) {
    return !id || id->empty() || *id == "default" || *id == "soundcard-output-1";
}

// A target at or after the start, never past the last tenth of a second of a known duration.
double seek_target(double seconds, std::optional<double> duration) {
    double t = bounded_position(seconds);
    // With a duration of 180 s, a bounded 200 s becomes 179.9 s. For a 0.05 s file the inner max
    // keeps the limit at 0 instead of -0.05.
    if (duration) t = std::min(t, std::max(*duration - 0.1, 0.0));
    return t;
}

}  // namespace

// What the engine and one output thread share: the thread's stop flag and its one message
// (the stream's handle or a failure), and whether its stream is open and closed again.
struct AudioPlayerEngine::OutputThread {
    // Guards every field below; waiters on `cv` recheck them under this lock.
    std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    bool sent = false;
    bool opened = false;
    bool closed = false;
    // Weak, so that holding this record does not keep the device open after the output thread lets
    // its stream go.
    std::weak_ptr<OutputStream> handle;
    std::optional<std::string> failure;

    void request_stop() {
        {
            std::lock_guard lock(mu);
            stop = true;
        }
        cv.notify_all();
    }
    void send(std::weak_ptr<OutputStream> h, std::optional<std::string> f) {
        {
            std::lock_guard lock(mu);
            handle = std::move(h);
            failure = std::move(f);
            opened = failure == std::nullopt;
            sent = true;
        }
        cv.notify_all();
    }
    void finish() {
        {
            std::lock_guard lock(mu);
            closed = true;
        }
        cv.notify_all();
    }
    // Until a stream it opened has closed again; at once when it holds none (a thread still
    // stuck in its open is not waited for: a busy device is retried instead).
    void wait_closed(Steady::time_point deadline) {
        std::unique_lock lock(mu);
        // `opened` turns true only in a successful `send`, so a thread that failed or is still
        // opening does not hold the caller here.
        cv.wait_until(lock, deadline, [&] { return closed || !opened; });
    }
};

namespace {

// Body of a detached thread: wait for the previous stream, resolve the device, open it, report
// once, then hold the stream until a stop is requested. Its arguments are values and shared
// pointers, so it can outlive the engine.
void run_output_thread(std::shared_ptr<OutputLayer> layer, std::optional<std::string> device_id, StreamFormat format,
                       std::filesystem::path asound_dir, std::shared_ptr<AudioPlayerEngine::OutputThread> me,
                       std::shared_ptr<AudioPlayerEngine::OutputThread> previous, Steady::time_point deadline) {
    // A device that allows one stream at a time frees only once the previous stream closed.
    if (previous) previous->wait_closed(deadline);

    std::optional<std::string> raw;
    if (!opens_default(device_id)) {
        std::string wanted = *device_id;
        for (const auto& [device, name] : devices_with_raw(*layer, asound_dir)) {
            // The saved choice may be an id, a readable name or a raw name; the first match
            // supplies the raw name to open.
            if (device.id == *device_id || device.name == *device_id || name == *device_id) {
                wanted = name;
                break;
            }
        }
        auto names = layer->output_device_names();
        // A device that is no longer listed leaves `raw` empty, so the default output is opened
        // instead of failing.
        if (std::find(names.begin(), names.end(), wanted) != names.end()) raw = wanted;
    }

    std::unique_ptr<OutputStream> opened;
    for (;;) {
        auto r = layer->open(raw, format);
        if (r) {
            opened = std::move(*r);
            break;
        }
        std::unique_lock lock(me->mu);
        // Another try needs a busy device, no stop request and room for a full pause before the
        // deadline. With 5 s allowed, a refusal at 4.99 s is final, since 4.99 + 0.02 passes the
        // limit. Waiting on `cv` lets a stop request cut the pause short.
        if (r.error().busy && !me->stop && Steady::now() + kBusyRetry < deadline) {
            me->cv.wait_for(lock, kBusyRetry, [&] { return me->stop; });
            continue;
        }
        // `send` and `finish` lock the same non-recursive mutex, so it must be released first.
        lock.unlock();
        me->send({}, r.error().text);
        me->finish();
        return;
    }
    std::shared_ptr<OutputStream> stream(std::move(opened));
    me->send(stream, std::nullopt);
    {
        // If `play` has already given up, `stop` is set by now or soon will be, and the late
        // stream is closed without having had a sink attached.
        std::unique_lock lock(me->mu);
        me->cv.wait(lock, [&] { return me->stop; });
    }
    stream.reset();  // closes the device
    // Comes after the reset because the next output thread takes `closed` as the sign that it may
    // try the device.
    me->finish();
}

}  // namespace

AudioPlayerEngine::AudioPlayerEngine(std::shared_ptr<OutputLayer> layer, std::shared_ptr<FfmpegLibrary> ffmpeg,
                                     EngineOptions options)
    : layer_(std::move(layer)), ffmpeg_(std::move(ffmpeg)), options_(std::move(options)) {}

AudioPlayerEngine::~AudioPlayerEngine() {
    // `stop` takes `command_mu_` itself, so it has to run before the lock below. `last_thread_`
    // survives it, which leaves something to wait on.
    stop();
    std::lock_guard lock(command_mu_);
    if (last_thread_) last_thread_->wait_closed(Steady::now() + kCloseWait);
}

std::vector<OutputWithRaw> AudioPlayerEngine::devices_with_raw() { return player::devices_with_raw(*layer_, options_.asound_dir); }

std::vector<app::media::OutputDevice> AudioPlayerEngine::devices() {
    std::vector<app::media::OutputDevice> out;
    for (auto& [device, raw] : devices_with_raw()) out.push_back(std::move(device));
    return out;
}

// Only stored: a track already playing stays on its output, and the next `play` reads the new
// choice.
void AudioPlayerEngine::set_output_device(const std::string& id) {
    std::lock_guard command(command_mu_);
    std::lock_guard lock(state_mu_);
    device_id_ = id;
}

AudioPlayerEngine::Mode AudioPlayerEngine::take_mode() {
    std::lock_guard lock(state_mu_);
    Mode old = std::move(mode_);
    // A moved-from variant keeps its alternative, here a `Real` with null pointers that `position`
    // would dereference; the explicit reset makes the mode idle.
    mode_ = std::monostate{};
    return old;
}

// Takes `state_mu_`, so the caller must not hold it. The clock starts counting from `start` at
// this moment, not from when `play` was called.
void AudioPlayerEngine::fall_back(const std::filesystem::path& file, double start, const std::string& why) {
    log()->warn("Physical audio playback failed for {}, falling back to virtual: {}", debug_quoted(file), why);
    std::lock_guard lock(state_mu_);
    mode_ = VirtualClock(start, Steady::now());
}

app::media::FailureText AudioPlayerEngine::play(const std::filesystem::path& file, std::int32_t pitch,
                                                double start_seconds, double volume) {
    pitch = clamp_live_pitch(pitch);
    std::lock_guard command(command_mu_);
    std::optional<std::string> device;
    {
        std::lock_guard lock(state_mu_);
        device = device_id_;
    }
    // The old track ends before the new file is even checked, so a failed start does not leave it
    // sounding. Asking its thread to stop also frees the device for the new one.
    if (auto old = take_mode(); auto* real = std::get_if<Real>(&old)) {
        real->sink->stop();
        real->thread->request_stop();
    }

    std::error_code ec;
    // The `error_code` overload reports an unreadable path as false instead of throwing, which
    // leads to the clock.
    if (!std::filesystem::is_regular_file(file, ec)) {
        fall_back(file, start_seconds, "File does not exist: " + debug_quoted(file));
        return std::nullopt;
    }
    auto source = ResilientAudioSource::open(*ffmpeg_, file);
    if (!source) {
        fall_back(file, start_seconds, source.error());
        return std::nullopt;
    }
    // Read before the source is moved into the sink below; `seek` needs it later.
    const auto duration = source->total_duration();
    // Shared by the sink and the mode, so `set_pitch` can change the shift while the track plays.
    auto cell = std::make_shared<PitchCell>(pitch);
    auto sink = std::make_shared<PlaybackSink>(std::make_unique<RunAheadSource>(std::move(*source)), cell);

    auto thread = std::make_shared<OutputThread>();
    // One deadline covers the wait for the previous stream, the busy retries and the wait below,
    // so these do not add up to several timeouts.
    const auto deadline = Steady::now() + options_.open_timeout;
    try {
        std::thread(run_output_thread, layer_, device, sink->format(), options_.asound_dir, thread, last_thread_,
                    deadline)
            .detach();
    } catch (const std::system_error& e) {
        fall_back(file, start_seconds, std::string("Failed to spawn audio thread: ") + e.code().message());
        return std::nullopt;
    }
    // Set only after the thread has started; after a failed spawn the older record stays, and the
    // next `play` still waits for that stream.
    last_thread_ = thread;

    std::weak_ptr<OutputStream> handle;
    std::optional<std::string> failure;
    {
        std::unique_lock lock(thread->mu);
        // Testing `sent` covers a message that arrived before this wait began as well as spurious
        // wake-ups.
        if (!thread->cv.wait_until(lock, deadline, [&] { return thread->sent; })) {
            failure = "Audio output device open timed out";
        } else {
            handle = thread->handle;
            failure = thread->failure;
        }
    }
    if (failure) {
        thread->request_stop();  // a device that opens late is closed again at once
        fall_back(file, start_seconds, *failure);
        return std::nullopt;
    }
    auto stream = handle.lock();
    if (!stream || !stream->attach(sink)) {
        thread->request_stop();
        fall_back(file, start_seconds, "The audio output stream is no longer available");
        return std::nullopt;
    }
    // Drops the temporary strong reference, leaving the output thread's own to decide when the
    // device closes.
    stream.reset();
    // Volume and start position are set before the sink is told to play. A start of 30 s in a 20 s
    // file becomes 19.9 s.
    sink->set_volume(static_cast<float>(volume));
    if (start_seconds > 0) {
        const double target = seek_target(start_seconds, duration);
        if (target > 0) (void)sink->try_seek(target);  // a file that cannot seek plays from its start
    }
    sink->play();
    // The mode is published last; until then the state readers see an idle engine, with position 0
    // and not playing.
    std::lock_guard lock(state_mu_);
    mode_ = Real{duration, std::move(sink), std::move(cell), std::move(thread)};
    return std::nullopt;
}

void AudioPlayerEngine::pause() {
    std::lock_guard command(command_mu_);
    std::lock_guard lock(state_mu_);
    // A paused track keeps its stream, and so its device, open; when idle, neither branch applies.
    if (auto* real = std::get_if<Real>(&mode_)) real->sink->pause();
    if (auto* clock = std::get_if<VirtualClock>(&mode_)) clock->pause(Steady::now());
}

// Fails only when idle. The volume matters to a real sink alone, as the clock makes no sound.
app::media::FailureText AudioPlayerEngine::resume(double volume) {
    std::lock_guard command(command_mu_);
    std::lock_guard lock(state_mu_);
    if (auto* real = std::get_if<Real>(&mode_)) {
        real->sink->set_volume(static_cast<float>(volume));
        real->sink->play();
        return std::nullopt;
    }
    if (auto* clock = std::get_if<VirtualClock>(&mode_)) {
        clock->resume(Steady::now());
        return std::nullopt;
    }
    return std::string("No track loaded to resume");
}

// Returns without waiting for the device to close: the output thread does that on its own, and the
// next `play` or the destructor waits for it.
void AudioPlayerEngine::stop() {
    std::lock_guard command(command_mu_);
    if (auto old = take_mode(); auto* real = std::get_if<Real>(&old)) {
        real->sink->stop();
        real->thread->request_stop();
    }
}

app::media::FailureText AudioPlayerEngine::seek(double seconds) {
    std::lock_guard command(command_mu_);
    std::shared_ptr<PlaybackSink> sink;
    std::optional<double> duration;
    {
        std::lock_guard lock(state_mu_);
        if (std::holds_alternative<std::monostate>(mode_)) return std::string("Cannot seek while idle");
        if (auto* clock = std::get_if<VirtualClock>(&mode_)) {
            clock->seek(seconds, Steady::now());
            return std::nullopt;
        }
        auto& real = std::get<Real>(mode_);
        // The copied pointer keeps the sink alive once the state lock is released, and the command
        // lock keeps `play` and `stop` from replacing the mode meanwhile.
        sink = real.sink;
        duration = real.duration;
    }
    // Carried out on the audio side while only the command lock is held; a refusal is ignored.
    if (sink->len() > 0) (void)sink->try_seek(seek_target(seconds, duration));
    return std::nullopt;
}

void AudioPlayerEngine::set_volume(double volume) {
    std::lock_guard command(command_mu_);
    std::lock_guard lock(state_mu_);
    // Not remembered when idle or on the clock; `play` and `resume` bring their own volume.
    if (auto* real = std::get_if<Real>(&mode_)) real->sink->set_volume(static_cast<float>(volume));
}

void AudioPlayerEngine::set_pitch(std::int32_t semitones) {
    std::lock_guard command(command_mu_);
    std::lock_guard lock(state_mu_);
    // Relaxed order is enough because the cell carries a single number and publishes no other
    // data.
    if (auto* real = std::get_if<Real>(&mode_)) real->pitch->store(clamp_live_pitch(semitones), std::memory_order_relaxed);
}

// Takes only the state lock, so it still answers while `play` waits for a device.
double AudioPlayerEngine::position() {
    std::lock_guard lock(state_mu_);
    if (auto* real = std::get_if<Real>(&mode_)) return real->sink->position();
    if (auto* clock = std::get_if<VirtualClock>(&mode_)) return clock->position(Steady::now());
    return 0.0;
}

bool AudioPlayerEngine::is_playing() {
    std::lock_guard lock(state_mu_);
    // A finished track stays in `Real` mode with an empty sink, so the length check is what
    // reports its end. The clock is given no duration, so only its pause state is consulted.
    if (auto* real = std::get_if<Real>(&mode_)) return !real->sink->is_paused() && real->sink->len() > 0;
    if (auto* clock = std::get_if<VirtualClock>(&mode_)) return !clock->paused();
    return false;
}

bool AudioPlayerEngine::sounding() {
    std::lock_guard lock(state_mu_);
    return std::holds_alternative<Real>(mode_);
}

}  // namespace orvane::infra::audio::player
