/*
 * Turns operator commands into changes of one live session and passes the result on to the
 * screens, the history and the store. A command holds command_mutex_ throughout, changes the
 * session under state_mutex_ while raising session_version_, lets that lock go, and then builds
 * the snapshot and publishes it. Readers take no command lock, so they may see the session before
 * a running command has published it. The next slide in a snapshot comes from a one-entry cache.
 * The private steps expect command_mutex_ to be held already and must not call the public
 * commands, which would lock it again.
 */
#include "application/broadcast/broadcast_service.hpp"

#include <type_traits>

namespace orvane::app::broadcast {

using domain::broadcast::DisplayMode;
using domain::broadcast::LiveCommand;
using domain::broadcast::LiveSession;
using domain::broadcast::Slide;

BroadcastService::BroadcastService(BroadcastPorts ports, std::size_t history_limit)
    : ports_(std::move(ports)), history_limit_(history_limit) {
    // Loads through ports_, since the parameter has been moved from. session_version_ starts at 0
    // whatever was loaded, so snapshot keys compare only within one service's life.
    state_.session = ports_.live_state->load().value_or(LiveSession{});
    state_.history = domain::broadcast::History::restore(ports_.history_store->load(history_limit_), history_limit_);
}

LiveSession BroadcastService::live() const {
    std::lock_guard lock(state_mutex_);
    return state_.session;
}

// With may_compute true keyed_snapshot has no path that returns nothing, so the result can be
// dereferenced unchecked.
LiveSnapshot BroadcastService::snapshot() const { return std::move(keyed_snapshot(true)->first); }

BroadcastService::SnapshotKey BroadcastService::snapshot_key() const {
    return {session_version_.load(std::memory_order_acquire), ports_.revision->revision()};
}

std::optional<std::pair<LiveSnapshot, BroadcastService::SnapshotKey>> BroadcastService::keyed_snapshot(
    bool may_compute) const {
    LiveSession session;
    SnapshotKey made_of;
    {
        std::lock_guard lock(state_mutex_);
        session = state_.session;
        // Read under the lock that also covers each raise, so the version belongs to exactly this
        // copy of the session and relaxed order is enough.
        made_of.session_version = session_version_.load(std::memory_order_relaxed);
    }
    // Read before the next slide is worked out: if content changes meanwhile, the result is filed
    // under the older revision and the next snapshot computes it afresh.
    const std::uint64_t revision = ports_.revision->revision();
    made_of.revision = revision;
    std::optional<Slide> anchor = session.current_slide ? session.current_slide : session.slide;
    // The plan is not part of the key, so a changed plan is noticed only when the revision, the
    // anchor or the settings change too.
    NavFingerprint key{NavigationSettings::from_session(session), std::move(anchor), revision};

    std::optional<Slide> next;
    {
        // Held over the navigation step so that concurrent snapshots wait for one computation.
        std::lock_guard lock(next_cache_mutex_);
        if (next_cache_.key && *next_cache_.key == key) {
            next = next_cache_.next_slide;
        } else {
            // Without an anchor there is nothing to work out, so even a caller that forbids
            // computing gets its snapshot, with no next slide.
            if (!may_compute && key.anchor) return std::nullopt;
            if (key.anchor) {
                auto plan = ports_.plan_slides->active_slides();
                next = ports_.navigation->step(*key.anchor, plan, key.settings, domain::broadcast::Direction::Next);
            }
            // An empty answer is kept too, so at the end of a plan the search is not repeated for
            // each snapshot.
            next_cache_.key = std::move(key);
            next_cache_.next_slide = next;
        }
    }
    return std::pair{LiveSnapshot{std::move(session), std::move(next)}, made_of};
}

// The greeting snapshot is not remembered as published: only what went to every socket counts
// when republish decides whether the screens are behind.
LiveSnapshot BroadcastService::client_snapshot() const { return snapshot(); }

void BroadcastService::republish() {
    // Keeps commands out between the comparison and the publishing; otherwise an older snapshot
    // could go out after a newer one.
    std::lock_guard command(command_mutex_);
    std::optional<LiveSnapshot> last;
    {
        std::lock_guard lock(last_published_mutex_);
        last = last_published_;
    }
    auto snap = snapshot();
    if (last && *last == snap) return;
    publish_live(snap);
}

// Callers hold command_mutex_, so last_published_ and the events sent keep the same order. The
// event returned has already been published; it is handed back for the caller's Outcome.
DomainEvent BroadcastService::publish_live(const LiveSnapshot& snapshot) {
    {
        std::lock_guard lock(last_published_mutex_);
        last_published_ = snapshot;
    }
    DomainEvent event = LiveUpdated{snapshot};
    ports_.events->publish(event);
    return event;
}

std::size_t BroadcastService::record(const domain::RawJson& slide) {
    const auto now = ports_.clock->now_ms();
    domain::broadcast::HistoryEntry entry;
    std::size_t count = 0;
    {
        std::lock_guard lock(state_mutex_);
        entry = state_.history.record(slide, now);
        count = state_.history.size();
    }
    // Stored after state_mutex_ is released, so readers do not wait for the store; the command
    // lock held by the callers keeps the stored order equal to that in memory.
    ports_.history_store->push(entry);
    return count;
}

void BroadcastService::remember_song_part(const Slide& slide) {
    auto part = ports_.navigation->song_part_of(slide);
    // A chorus does not replace the remembered part: after verse 2 and then the chorus, a later
    // ShowSong still passes verse 2 as the last part.
    if (!part || part->is_chorus) return;
    std::lock_guard lock(song_parts_mutex_);
    song_parts_[part->song_id] = part->part_id;
}

// live locks state_mutex_, so this must be called with that lock free.
void BroadcastService::save_session() { ports_.live_state->save(live()); }

Outcome<LiveSnapshot> BroadcastService::place(const Slide& slide, bool live) {
    remember_song_part(slide);
    {
        std::lock_guard lock(state_mutex_);
        session_version_.fetch_add(1, std::memory_order_release);
        if (live) state_.session.show(slide);
        else state_.session.preview(slide);
    }
    // snapshot locks state_mutex_ again, hence the closed block above. Below, a slide that is only
    // previewed is published and saved but not put in the history.
    auto snap = snapshot();
    auto event = publish_live(snap);
    if (live) record(slide.payload);
    save_session();
    return {std::move(snap), {std::move(event)}};
}

namespace {
// Flips one of two exclusive flags; turning it off returns to live only when the session is on
// air and the other flag is not on. Blackout turned off never leaves the screens black: off air
// (or with clear text on) they go to clear instead.
void toggle(LiveSession& s, std::optional<bool>& flag, const std::optional<bool>& other, DisplayMode on_mode) {
    if (!flag) {
        flag = true;
        s.mode = on_mode;
        return;
    }
    // On air with clear text off, toggling blackout twice gives Blackout, then Live; off air it
    // gives Blackout, then Clear. An unset flag was handled above as off.
    flag = !*flag;
    if (*flag) s.mode = on_mode;
    else if (s.is_live.value_or(false) && !other.value_or(false)) s.mode = DisplayMode::Live;
    else if (on_mode == DisplayMode::Blackout && s.mode == DisplayMode::Blackout) s.mode = DisplayMode::Clear;
}
}  // namespace

Outcome<LiveSnapshot> BroadcastService::session_command(const LiveCommand::Value& command) {
    // Filled under the state lock and used after it: record takes state_mutex_ itself and would
    // deadlock inside the block.
    std::optional<Slide> remember;
    std::optional<domain::RawJson> to_record;
    {
        std::lock_guard lock(state_mutex_);
        // Raised even for a Resume that changes nothing. That costs at most a needless refresh:
        // equal keys promise equal snapshots, but different keys promise nothing.
        session_version_.fetch_add(1, std::memory_order_release);
        auto& s = state_.session;
        bool changed = true;
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, LiveCommand::Show>) {
                    s.show(c.slide);
                    remember = c.slide;
                    to_record = c.history ? *c.history : c.slide.payload;
                } else if constexpr (std::is_same_v<C, LiveCommand::Resume>) {
                    changed = s.resume();
                    remember = s.slide;
                } else if constexpr (std::is_same_v<C, LiveCommand::Hide>) {
                    // Unlike Clear, this leaves is_clear_text alone. After Clear, a
                    // ClearTextToggle switches the flag off but the mode stays Clear, because
                    // is_live is false.
                    s.mode = DisplayMode::Clear;
                    s.is_live = false;
                } else if constexpr (std::is_same_v<C, LiveCommand::Clear>) {
                    s.mode = DisplayMode::Clear;
                    s.is_live = false;
                    s.is_clear_text = true;
                } else if constexpr (std::is_same_v<C, LiveCommand::Blackout>) {
                    // Also takes the session off air, so a following BlackoutToggle ends in Clear;
                    // blackout switched on by the toggle keeps is_live and can return to Live.
                    s.mode = DisplayMode::Blackout;
                    s.is_live = false;
                    s.is_blackout = true;
                } else if constexpr (std::is_same_v<C, LiveCommand::BlackoutToggle>) {
                    toggle(s, s.is_blackout, s.is_clear_text, DisplayMode::Blackout);
                } else if constexpr (std::is_same_v<C, LiveCommand::ClearTextToggle>) {
                    toggle(s, s.is_clear_text, s.is_blackout, DisplayMode::Clear);
                }
            },
            command);
        // A Resume without effect is neither published nor saved. The answer carries no next
        // slide, since snapshot cannot be called while state_mutex_ is held.
        if (!changed) return {LiveSnapshot{s, std::nullopt}, {}};
    }
    if (remember) remember_song_part(*remember);
    auto snap = snapshot();
    auto event = publish_live(snap);
    if (to_record) record(*to_record);
    save_session();
    return {std::move(snap), {std::move(event)}};
}

Expected<Outcome<LiveSnapshot>, BroadcastError> BroadcastService::step(domain::broadcast::Direction direction) {
    auto plan = ports_.plan_slides->active_slides();
    std::optional<Slide> anchor;
    bool live = false;
    NavigationSettings settings;
    {
        std::lock_guard lock(state_mutex_);
        const auto& s = state_.session;
        live = s.is_live.value_or(false);
        // On air the step starts from the slide on air; off air it starts from the preview, or
        // from the slide when nothing is previewed.
        if (live) anchor = s.slide;
        else anchor = s.preview_slide ? s.preview_slide : s.slide;
        settings = NavigationSettings::from_session(s);
    }
    if (!anchor) return fail(BroadcastError::NoSlides);
    auto next = ports_.navigation->step(*anchor, plan, settings, direction);
    // No further slide in this direction is a success with the current state and no event, not an
    // error.
    if (!next) return Outcome<LiveSnapshot>{snapshot(), {}};
    return place(*next, live);
}

Expected<Outcome<LiveSnapshot>, BroadcastError> BroadcastService::control(LiveCommand command) {
    std::lock_guard command_lock(command_mutex_);
    return std::visit(
        [&](auto& c) -> Expected<Outcome<LiveSnapshot>, BroadcastError> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, LiveCommand::ShowVerse>) {
                auto slides = verse_slides(c.target, c.background);
                if (!slides || slides->empty()) return fail(BroadcastError::VerseNotFound);
                return place(slides->front(), c.live);
            } else if constexpr (std::is_same_v<C, LiveCommand::ShowSong>) {
                std::optional<std::string> last_part;
                {
                    std::lock_guard lock(song_parts_mutex_);
                    auto it = song_parts_.find(c.target.song_id);
                    if (it != song_parts_.end()) last_part = it->second;
                }
                auto slides = song_slides(c.target, last_part, c.background);
                if (!slides || slides->empty()) return fail(BroadcastError::SongNotFound);
                // An index past the end picks the last slide: of 4 slides, sub_index 2 gives the
                // third and 9 the fourth. The emptiness check above keeps back() valid.
                const auto& chosen = c.sub_index < slides->size() ? (*slides)[c.sub_index] : slides->back();
                return place(chosen, c.live);
            } else if constexpr (std::is_same_v<C, LiveCommand::ShowText>) {
                return place(text_slide(c.title, c.subtitle, c.text, c.background), c.live);
            } else if constexpr (std::is_same_v<C, LiveCommand::Step>) {
                return step(c.direction);
            } else {
                return session_command(command.value);
            }
        },
        command.value);
}

Outcome<LiveSnapshot> BroadcastService::update_live(const domain::broadcast::LiveUpdate& update) {
    std::lock_guard command_lock(command_mutex_);
    std::vector<Slide> placed;
    if (update.current_slide.kind == domain::broadcast::SlidePatch::Kind::Set) placed.push_back(update.current_slide.slide);
    if (update.preview_slide.kind == domain::broadcast::SlidePatch::Kind::Set) placed.push_back(update.preview_slide.slide);
    std::optional<Slide> newly_on_air;
    {
        std::lock_guard lock(state_mutex_);
        session_version_.fetch_add(1, std::memory_order_release);
        newly_on_air = state_.session.apply(update);
    }
    // The preview comes second, so when both slides are non-chorus parts of one song, the
    // preview's part is the one remembered.
    for (const auto& slide : placed) remember_song_part(slide);
    auto snap = snapshot();
    auto event = publish_live(snap);
    save_session();
    if (newly_on_air) record(newly_on_air->payload);
    return {std::move(snap), {std::move(event)}};
}

std::vector<domain::broadcast::HistoryEntry> BroadcastService::history(std::size_t limit) const {
    std::lock_guard lock(state_mutex_);
    return state_.history.recent(limit);
}

std::size_t BroadcastService::record_history(const domain::RawJson& slide) {
    std::lock_guard command_lock(command_mutex_);
    return record(slide);
}

void BroadcastService::clear_history() {
    // Held until the store is cleared too, so no new entry can be recorded between the two and
    // survive in only one of them.
    std::lock_guard command_lock(command_mutex_);
    {
        std::lock_guard lock(state_mutex_);
        state_.history.clear();
    }
    ports_.history_store->clear();
}

// The last published snapshot is left alone: the screens still show it, so a republish after the
// reset must send the reset session.
void BroadcastService::reset() {
    std::lock_guard command_lock(command_mutex_);
    std::lock_guard lock(state_mutex_);
    session_version_.fetch_add(1, std::memory_order_release);
    state_.session = LiveSession{};
    state_.history = domain::broadcast::History(history_limit_);
}

std::optional<std::vector<Slide>> BroadcastService::song_slides(const domain::broadcast::SongRef& target,
                                                                const std::optional<std::string>& last_part_id,
                                                                const std::optional<domain::RawJson>& background) const {
    // Settings come from a copy of the session, so state_mutex_ is free while the slides are
    // built.
    auto settings = NavigationSettings::from_session(live());
    return ports_.navigation->song_slides(settings, target, last_part_id, background);
}

std::optional<std::vector<Slide>> BroadcastService::verse_slides(const domain::broadcast::VerseRef& target,
                                                                 const std::optional<domain::RawJson>& background) const {
    auto settings = NavigationSettings::from_session(live());
    return ports_.navigation->verse_slides(settings, target, background);
}

std::optional<std::vector<Slide>> BroadcastService::verse_slides_with_typography(
    const domain::broadcast::VerseRef& target, const std::optional<domain::RawJson>& background,
    const domain::broadcast::Typography& typography) const {
    auto settings = NavigationSettings::from_session(live());
    // Replaces the typography in this call's copy only; the session and the cached next slide keep
    // theirs.
    settings.typography = typography;
    return ports_.navigation->verse_slides(settings, target, background);
}

Slide BroadcastService::text_slide(const std::string& title, const std::optional<std::string>& subtitle,
                                   const std::string& text, const std::optional<domain::RawJson>& background) const {
    const auto now = ports_.clock->now_ms();
    // Separates slides made in the same millisecond: at time 5000 the first two get text-5000-0
    // and text-5000-1. The counter is atomic because this method takes no lock, and restarts at 0
    // with each service.
    const auto number = text_counter_.fetch_add(1);
    TextSlide slide{"text-" + std::to_string(now) + "-" + std::to_string(number), title, subtitle, text};
    return ports_.navigation->text_slide(slide, background);
}

}  // namespace orvane::app::broadcast
