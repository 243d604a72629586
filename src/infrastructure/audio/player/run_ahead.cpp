/*
 * Fills a ring of samples from a reading thread and lets the audio side drain it through two
 * atomic counters. The counters only grow; their difference is the fill level and their remainder
 * by the ring size is the slot. A seek passes through three parties: the caller posts it under
 * mu_, feed moves the decoder and raises flush_request_, and take_flush empties the ring and
 * answers through flush_done_, which lets feed reply to the caller.
 */
#include "infrastructure/audio/player/run_ahead.hpp"

#include <algorithm>

namespace orvane::infra::audio::player {

namespace {
constexpr std::size_t kReadChunk = 4096;  // samples per file read
// The audio side does not notify cv_ when it frees room, so a full ring is looked at again after
// this long.
constexpr auto kFullWait = std::chrono::milliseconds(2);
constexpr auto kFlushWait = std::chrono::seconds(2);
}  // namespace

RunAheadSource::RunAheadSource(ResilientAudioSource source, double ring_seconds)
    : source_(std::move(source)), channels_(std::max(1u, source_.channels())), rate_(source_.sample_rate()),
      duration_(source_.total_duration()) {
    // One second of 48000 Hz stereo gives 96000 slots. The floor of two chunks below keeps a very
    // short ring able to take a whole chunk, without which feed would wait forever.
    const auto samples = static_cast<std::size_t>(ring_seconds * std::max<std::uint32_t>(rate_, 8000)) * channels_;
    ring_.assign(std::max(samples, 2 * kReadChunk), 0);
    // Started last, since feed uses the ring at once.
    thread_ = std::thread([this] { feed(); });
}

RunAheadSource::~RunAheadSource() {
    {
        std::lock_guard lock(mu_);
        // The flush wait in feed polls this flag without the mutex, so the join does not have to
        // sit out kFlushWait.
        stopping_.store(true);
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::size_t RunAheadSource::read(std::int16_t* out, std::size_t max) {
    const std::size_t r = read_.load(std::memory_order_relaxed);
    // Loaded before write_: feed stores write_ first and eof_ second, so whoever sees the end also
    // sees the last samples counted.
    const bool eof = eof_.load(std::memory_order_acquire);
    const std::size_t w = write_.load(std::memory_order_acquire);
    std::size_t n = std::min(max, w - r);
    // Whole frames only while more may come, so channels never slip between two reads.
    if (!eof || n < w - r) n -= n % channels_;
    const std::size_t cap = ring_.size();
    for (std::size_t i = 0; i < n; ++i) out[i] = ring_[(r + i) % cap];
    read_.store(r + n, std::memory_order_release);
    return n;
}

bool RunAheadSource::ended() const {
    if (!eof_.load(std::memory_order_acquire)) return false;
    return read_.load(std::memory_order_relaxed) == write_.load(std::memory_order_acquire);
}

std::optional<double> RunAheadSource::take_flush() {
    const auto asked = flush_request_.load(std::memory_order_acquire);
    if (asked == flush_done_.load(std::memory_order_relaxed)) return std::nullopt;
    // The reading thread writes nothing until this is answered.
    read_.store(write_.load(std::memory_order_acquire), std::memory_order_release);
    // A plain double is enough here: feed sets it before raising flush_request_, and the acquire
    // load above makes it visible.
    const double target = flush_target_;
    flush_done_.store(asked, std::memory_order_release);
    return target;
}

bool RunAheadSource::seek(double seconds, std::chrono::milliseconds limit) {
    std::unique_lock lock(mu_);
    seek_wanted_ = seconds;
    // If tickets 3 and 4 are taken before feed wakes, only the later target is carried out, and
    // the answer 4 releases both callers.
    const auto ticket = ++seeks_asked_;
    cv_.notify_all();
    if (!cv_.wait_for(lock, limit, [&] { return seeks_answered_ >= ticket; })) return false;
    return seek_result_;
}

void RunAheadSource::feed() {
    std::vector<std::int16_t> chunk(kReadChunk);
    std::unique_lock lock(mu_);
    while (!stopping_) {
        if (seek_wanted_) {
            const double target = *seek_wanted_;
            seek_wanted_.reset();
            const auto ticket = seeks_asked_;
            // Released while the decoder works and the flush is awaited, so other callers can post
            // a seek and the destructor can set stopping_.
            lock.unlock();
            bool ok = source_.try_seek(target);
            if (ok) {
                eof_.store(false, std::memory_order_release);
                flush_target_ = target;
                const auto asked = flush_request_.fetch_add(1, std::memory_order_acq_rel) + 1;
                const auto until = std::chrono::steady_clock::now() + kFlushWait;
                while (flush_done_.load(std::memory_order_acquire) < asked) {
                    if (stopping_.load() || std::chrono::steady_clock::now() > until) {
                        ok = false;
                        break;
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            lock.lock();
            seek_result_ = ok;
            seeks_answered_ = ticket;
            cv_.notify_all();
            continue;
        }
        const std::size_t used = write_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
        const std::size_t room = ring_.size() - used;
        // At the end of the file the thread stays alive, because a later seek may clear eof_ and
        // start the reading again.
        if (eof_.load(std::memory_order_relaxed) || room < kReadChunk) {
            cv_.wait_for(lock, kFullWait);
            continue;
        }
        lock.unlock();
        const std::size_t n = source_.read(chunk.data(), kReadChunk);
        const std::size_t w = write_.load(std::memory_order_relaxed);
        const std::size_t cap = ring_.size();
        for (std::size_t i = 0; i < n; ++i) ring_[(w + i) % cap] = chunk[i];
        write_.store(w + n, std::memory_order_release);
        // The source returns less than asked only when its stream has ended, so a short chunk
        // marks the end.
        if (n < kReadChunk) eof_.store(true, std::memory_order_release);
        lock.lock();
    }
}

}  // namespace orvane::infra::audio::player
