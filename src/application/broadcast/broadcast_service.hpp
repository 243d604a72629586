#pragma once
// The live presentation's service: owns the one live session and the history of shown slides,
// works out the next slide, publishes every change, saves the session and records what went on
// air. Every change of the session or the history runs whole under one command lock; the other
// locks are held briefly and never two at a time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "application/broadcast/navigation_settings.hpp"
#include "application/broadcast/ports.hpp"
#include "application/shared/clock.hpp"
#include "application/shared/content_revision.hpp"
#include "application/shared/domain_event.hpp"
#include "application/shared/expected.hpp"
#include "application/shared/outcome.hpp"
#include "domain/broadcast/history.hpp"
#include "domain/broadcast/live_command.hpp"
#include "domain/broadcast/live_session.hpp"

namespace orvane::app::broadcast {

using domain::broadcast::BroadcastError;
using domain::broadcast::LiveSnapshot;

struct BroadcastPorts {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<LiveStateRepository> live_state;
    std::shared_ptr<HistoryRepository> history_store;
    std::shared_ptr<PlanSlides> plan_slides;
    std::shared_ptr<SlideNavigation> navigation;
    std::shared_ptr<EventPublisher> events;
    std::shared_ptr<ContentRevision> revision;
};

class BroadcastService {
public:
    // Starts from the stored session (or the initial one) and the stored history; publishes and
    // saves nothing.
    BroadcastService(BroadcastPorts ports, std::size_t history_limit);

    domain::broadcast::LiveSession live() const;
    LiveSnapshot snapshot() const;

    // What a snapshot is made of: two snapshots with equal keys are equal.
    struct SnapshotKey {
        std::uint64_t session_version = 0;  // grows with every change of the session
        std::uint64_t revision = 0;
        bool operator==(const SnapshotKey&) const = default;
    };
    // The key a snapshot taken now would have; reads two atomics and takes no lock.
    SnapshotKey snapshot_key() const;
    // `snapshot` with its key. With `may_compute` false, nothing when the next slide is not known
    // yet, since working it out may read songs and Bible text.
    std::optional<std::pair<LiveSnapshot, SnapshotKey>> keyed_snapshot(bool may_compute) const;
    // The snapshot a socket that has just connected is greeted with; publishes nothing.
    LiveSnapshot client_snapshot() const;
    // After a content change: publishes again only when the screens would see something new.
    void republish();

    Expected<Outcome<LiveSnapshot>, BroadcastError> control(domain::broadcast::LiveCommand command);
    Outcome<LiveSnapshot> update_live(const domain::broadcast::LiveUpdate& update);

    std::vector<domain::broadcast::HistoryEntry> history(std::size_t limit) const;
    // Records the text as given; returns the number of entries afterwards.
    std::size_t record_history(const domain::RawJson& slide);
    void clear_history();
    // Back to the initial session and an empty history; publishes and stores nothing.
    void reset();

    std::optional<std::vector<domain::broadcast::Slide>> song_slides(
        const domain::broadcast::SongRef& target, const std::optional<std::string>& last_part_id,
        const std::optional<domain::RawJson>& background) const;
    std::optional<std::vector<domain::broadcast::Slide>> verse_slides(
        const domain::broadcast::VerseRef& target, const std::optional<domain::RawJson>& background) const;
    std::optional<std::vector<domain::broadcast::Slide>> verse_slides_with_typography(
        const domain::broadcast::VerseRef& target, const std::optional<domain::RawJson>& background,
        const domain::broadcast::Typography& typography) const;
    // A free-text slide with a new id "text-{now_ms}-{number}".
    domain::broadcast::Slide text_slide(const std::string& title, const std::optional<std::string>& subtitle,
                                        const std::string& text,
                                        const std::optional<domain::RawJson>& background) const;

private:
    struct State {
        domain::broadcast::LiveSession session;
        domain::broadcast::History history;
    };
    struct NavFingerprint {
        NavigationSettings settings;
        std::optional<domain::broadcast::Slide> anchor;
        std::uint64_t revision = 0;
        bool operator==(const NavFingerprint&) const = default;
    };
    struct NextCache {
        std::optional<NavFingerprint> key;
        std::optional<domain::broadcast::Slide> next_slide;
    };

    Outcome<LiveSnapshot> place(const domain::broadcast::Slide& slide, bool live);
    Outcome<LiveSnapshot> session_command(const domain::broadcast::LiveCommand::Value& command);
    Expected<Outcome<LiveSnapshot>, BroadcastError> step(domain::broadcast::Direction direction);
    DomainEvent publish_live(const LiveSnapshot& snapshot);
    std::size_t record(const domain::RawJson& slide);
    void remember_song_part(const domain::broadcast::Slide& slide);
    void save_session();

    BroadcastPorts ports_;
    std::size_t history_limit_;

    mutable std::mutex command_mutex_;
    mutable std::mutex state_mutex_;
    State state_;
    std::atomic<std::uint64_t> session_version_{0};  // raised under state_mutex_ with each change
    mutable std::mutex last_published_mutex_;
    std::optional<LiveSnapshot> last_published_;
    mutable std::mutex next_cache_mutex_;
    mutable NextCache next_cache_;
    mutable std::mutex song_parts_mutex_;
    std::unordered_map<std::string, std::string> song_parts_;
    mutable std::atomic<std::uint64_t> text_counter_{0};
};

}  // namespace orvane::app::broadcast
