#pragma once
// The render jobs of the media service: the order, its answer, and the registry the service and
// every render thread share under one lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "domain/media/render.hpp"
#include "domain/media/track.hpp"

namespace orvane::app::media {

using domain::media::RenderJob;
using domain::media::RenderState;

// At most this many jobs render at once; the others wait.
inline constexpr unsigned kMaxConcurrentRenders = 2;

struct RenderRequest {
    std::string track_id;
    std::string directory;  // the "audioDirectory" setting as stored, possibly empty
    std::int32_t semitones = 0;
};

// An order's answer: a library track that already is the wanted transposition, or the job
// (new, or the one already waiting or rendering for the same track and shift).
struct RenderOrder {
    std::variant<domain::media::Track, RenderJob> answer;
};

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct RenderRegistry {
    std::vector<RenderJob> jobs;  // not yet ended, in creation order; Failed ones stay
    std::map<std::string, CancelFlag> cancel_flags;  // for jobs whose thread may still look
    std::uint64_t counter = 0;  // jobs ever created
    unsigned running = 0;       // jobs rendering now
};

// The registry with its lock and the condition waiting threads sleep on.
struct RenderJobs {
    std::mutex lock;
    std::condition_variable wake;
    RenderRegistry registry;
};

}  // namespace orvane::app::media
