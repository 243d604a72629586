// The render side of the media service: orders, the job threads and their admission, progress,
// cancellation and the adoption of the new file into the library.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>

#include "application/media/media_service.hpp"

namespace orvane::app::media {

namespace {

using domain::media::kRenderSemitoneLimit;
using Kind = RenderState::Kind;

// Progress is published at most this often, and only when the percent changed.
constexpr auto kProgressInterval = std::chrono::milliseconds(200);
// Numbered names tried past a taken one before the last is used anyway.
constexpr unsigned kMaxNameCopies = 1000;

// NaN is caught first because clamp would let it through and lround has no meaningful result for
// it. Other fractions are limited and rounded: 0.456 gives 46 and 1.3 gives 100.
std::uint8_t percent_of(double fraction) {
    if (std::isnan(fraction)) return 0;
    return static_cast<std::uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

// Thread names hold 15 bytes; the rest of "pitch-render-{id}" is cut.
void name_this_thread(const std::string& name) { pthread_setname_np(pthread_self(), name.substr(0, 15).c_str()); }

}  // namespace

// Looks for an existing answer before starting work: a track that already has the wanted title,
// then a job for the same source and semitones that has not failed. Otherwise it registers a new
// job and gives it a detached thread. The library lock and the render lock are taken one after the
// other, never nested.
Expected<RenderOrder, std::string> MediaService::request_render(const RenderRequest& request) {
    if (request.semitones == 0 || request.semitones > kRenderSemitoneLimit || request.semitones < -kRenderSemitoneLimit)
        return fail("semitones must be non-zero and within \u00b1" + std::to_string(kRenderSemitoneLimit) + ", got " +
                    std::to_string(request.semitones));
    Track source;
    std::vector<Track> library;
    {
        // The source and the library are copied so that the title search and the choice of a file
        // name run without this lock.
        std::lock_guard lock(state_);
        auto it = std::find_if(inner_.tracks.begin(), inner_.tracks.end(),
                               [&](const Track& t) { return t.id == request.track_id; });
        if (it == inner_.tracks.end()) return fail("track " + request.track_id + " not found");
        source = *it;
        library = inner_.tracks;
    }
    const auto suffix = domain::media::split_title_suffix(source.title);
    // Shifts add up across renders: a source whose title suffix stands for 2, ordered at 3, gets a
    // total of 5 and a title made from the base name. The job itself still shifts the source file
    // by the requested 3.
    const std::int32_t total = request.semitones + suffix.semitones;
    const std::string title = domain::media::rendered_title(suffix.base, total);
    for (const auto& track : library)
        if (track.title == title) return RenderOrder{track};

    RenderJob job;
    CancelFlag flag;
    {
        std::lock_guard lock(renders_->lock);
        auto& registry = renders_->registry;
        auto same = [&](const RenderJob& j) {
            return j.source_track_id == source.id && j.semitones == request.semitones;
        };
        // Search and insertion share one lock, so two equal orders arriving together give one job.
        // A failed job does not block a new try; it is dropped and replaced under a new id.
        for (const auto& existing : registry.jobs)
            if (same(existing) && existing.state.kind != Kind::Failed) return RenderOrder{existing};
        std::erase_if(registry.jobs, [&](const RenderJob& j) { return same(j) && j.state.kind == Kind::Failed; });
        ++registry.counter;
        job.id = "render-" + std::to_string(registry.counter);
        job.source_track_id = source.id;
        job.semitones = request.semitones;
        job.total_semitones = total;
        job.title = title;
        flag = std::make_shared<std::atomic<bool>>(false);
        registry.jobs.push_back(job);
        registry.cancel_flags[job.id] = flag;
    }
    // Published before the thread starts, so the new job is announced ahead of the events its own
    // thread publishes.
    events_->publish(PlayerChanged{job});

    auto source_path = files_->resolve(request.directory, source.file_name);
    auto destination = render_destination(request.directory, title, library);
    try {
        // The thread owns a shared pointer to the service, which keeps the service alive until the
        // detached job ends.
        std::thread(run_render_job, shared_from_this(), job, flag, std::move(source_path), std::move(destination),
                    source)
            .detach();
    } catch (const std::exception& e) {
        // The job is already registered and announced. Left as it was, it would be returned for
        // each later equal order although no thread works on it.
        fail_job(job.id, std::string("cannot start the render thread: ") + e.what());
        return fail(std::string("cannot start the render thread"));
    }
    return RenderOrder{job};
}

std::filesystem::path MediaService::render_destination(const std::string& directory, const std::string& title,
                                                       const std::vector<Track>& library) {
    std::filesystem::path destination;
    // A name is taken when the library copy lists it or the file exists. With copies 1 and 2
    // taken, the loop stops at 3.
    for (unsigned copy = 1; copy <= kMaxNameCopies; ++copy) {
        const auto name = domain::media::render_file_name(title, copy);
        destination = files_->destination(directory, name);
        const bool listed = std::any_of(library.begin(), library.end(), [&](const Track& t) {
            return t.file_name == destination.filename().string();
        });
        std::error_code ec;
        // This overload reports an error through ec and returns false, so a name that cannot be
        // checked counts as free unless it is listed.
        if (!listed && !std::filesystem::exists(destination, ec)) break;
    }
    return destination;
}

std::vector<RenderJob> MediaService::render_jobs() const {
    std::lock_guard lock(renders_->lock);
    return renders_->registry.jobs;
}

// A failed job has no work left to stop, so it is removed here. For other jobs this sets the flag
// and leaves the ending to the job's own thread, so success means the request was passed on, and
// the job may still end as Done.
Expected<Done, std::string> MediaService::cancel_render(const std::string& job_id) {
    CancelFlag flag;
    Kind state{};
    {
        std::lock_guard lock(renders_->lock);
        auto& registry = renders_->registry;
        auto it = std::find_if(registry.jobs.begin(), registry.jobs.end(),
                               [&](const RenderJob& j) { return j.id == job_id; });
        if (it == registry.jobs.end()) return fail("render job " + job_id + " not found");
        state = it->state.kind;
        if (auto f = registry.cancel_flags.find(job_id); f != registry.cancel_flags.end()) flag = f->second;
    }
    if (state == Kind::Failed) {
        finish_job(job_id, Kind::Cancelled);
    } else {
        if (flag) flag->store(true);
        // A queued job leaves its wait at once.
        renders_->wake.notify_all();
    }
    return Done{};
}

// Edits the job under the render lock but publishes a copy after releasing it, so listeners run
// without that lock held. For an id that is no longer registered, nothing is changed or published.
template <class Change>
std::optional<RenderJob> MediaService::update_job(const std::string& job_id, Change change) {
    std::optional<RenderJob> copy;
    {
        std::lock_guard lock(renders_->lock);
        auto& jobs = renders_->registry.jobs;
        auto it = std::find_if(jobs.begin(), jobs.end(), [&](const RenderJob& j) { return j.id == job_id; });
        if (it == jobs.end()) return std::nullopt;
        change(*it);
        copy = *it;
    }
    events_->publish(PlayerChanged{*copy});
    return copy;
}

// Takes the job out of the registry and publishes it one last time with its final state; the
// percent stays at the last value reported. If the job is already gone, no second event follows.
void MediaService::finish_job(const std::string& job_id, Kind final_state) {
    std::optional<RenderJob> ended;
    {
        std::lock_guard lock(renders_->lock);
        auto& registry = renders_->registry;
        registry.cancel_flags.erase(job_id);
        auto it = std::find_if(registry.jobs.begin(), registry.jobs.end(),
                               [&](const RenderJob& j) { return j.id == job_id; });
        if (it == registry.jobs.end()) return;
        ended = std::move(*it);
        registry.jobs.erase(it);
    }
    ended->state = RenderState{final_state, {}};
    events_->publish(PlayerChanged{*ended});
}

// Unlike finish_job(), this keeps the job listed with its message until it is cancelled or the
// same order is placed again.
void MediaService::fail_job(const std::string& job_id, const std::string& message) {
    {
        std::lock_guard lock(renders_->lock);
        renders_->registry.cancel_flags.erase(job_id);
    }
    (void)update_job(job_id, [&](RenderJob& j) { j.state = RenderState::failed(message); });
}

// Expects a rescan to have listed the file already, and returns false when it has not. The scanned
// entry then takes over the source's artist, category and linked song.
bool MediaService::adopt_rendered_track(const std::string& file_name, const Track& source, const std::string& title) {
    const auto list = tracks();
    auto it = std::find_if(list.begin(), list.end(), [&](const Track& t) { return t.file_name == file_name; });
    if (it == list.end()) return false;
    Track track = *it;
    // The job's title, not the file's tags or stem: reuse by title finds it again.
    track.title = title;
    track.artist = source.artist;
    track.category = source.category;
    track.linked_song_id = source.linked_song_id;
    // Must precede add_track(), which is given the track by move.
    catalog_->remember(track);
    add_track(std::move(track));
    return true;
}

// Body of a job's thread: it waits for a slot, renders, gives the slot back and then adopts the
// file, so the library scan does not hold up the next render.
void MediaService::run_render_job(std::shared_ptr<MediaService> self, RenderJob job, CancelFlag flag,
                                  std::filesystem::path source, std::filesystem::path destination, Track track) {
    name_this_thread("pitch-render-" + job.id);
    auto& renders = *self->renders_;
    {
        std::unique_lock lock(renders.lock);
        // The limit is tested and the count raised under the same lock, so two threads cannot take
        // the last slot together.
        renders.wake.wait(lock, [&] { return flag->load() || renders.registry.running < kMaxConcurrentRenders; });
        if (flag->load()) {
            // finish_job() takes this same lock, so it has to be released first.
            lock.unlock();
            self->finish_job(job.id, Kind::Cancelled);
            return;
        }
        ++renders.registry.running;
    }
    (void)self->update_job(job.id, [](RenderJob& j) {
        j.state = RenderState{Kind::Rendering, {}};
        j.percent = 0;
    });

    std::uint8_t last_percent = 0;
    auto last_report = std::chrono::steady_clock::now();
    auto progress = [&](double fraction) {
        const auto percent = percent_of(fraction);
        if (percent == last_percent) return;
        const auto now = std::chrono::steady_clock::now();
        // A change that comes too early is dropped, not queued. After a report at 0 ms, 11 percent
        // at 100 ms is skipped and 12 percent at 250 ms is published. The last percent may thus
        // stay below 100, and the job's state tells the end.
        if (now - last_report < kProgressInterval) return;
        last_percent = percent;
        last_report = now;
        (void)self->update_job(job.id, [percent](RenderJob& j) { j.percent = percent; });
    };
    auto cancelled = [&flag] { return flag->load(); };

    RenderOutcome outcome;
    // Turning the exception into an outcome lets the code below return the slot; leaving the
    // thread function with it would end the whole program.
    try {
        outcome = self->renderer_->render(source, destination, job.semitones, progress, cancelled);
    } catch (const std::exception& e) {
        outcome = RenderOutcome::failed(e.what());
    }
    {
        std::lock_guard lock(renders.lock);
        if (renders.registry.running > 0) --renders.registry.running;
    }
    renders.wake.notify_one();

    // Covers the rescan and the adoption too, so an exception there marks the job as failed
    // although the file was rendered.
    try {
        switch (outcome.kind) {
            case RenderOutcome::Kind::Cancelled: self->finish_job(job.id, Kind::Cancelled); return;
            case RenderOutcome::Kind::Failed: self->fail_job(job.id, outcome.message); return;
            case RenderOutcome::Kind::Success: break;
        }
        // The destination was placed in the media folder the settings named at the order.
        self->rescan(destination.parent_path());
        const auto file_name = destination.filename().string();
        if (!self->adopt_rendered_track(file_name, track, job.title)) {
            self->fail_job(job.id, "the rendered file " + file_name + " is not in the library");
            return;
        }
        // Comes after the adoption, so Done is not announced before the track has been added.
        self->finish_job(job.id, Kind::Done);
    } catch (const std::exception& e) {
        self->fail_job(job.id, e.what());
    }
}

}  // namespace orvane::app::media
