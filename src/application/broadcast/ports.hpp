#pragma once
// What the live service reaches outside itself. None of these report failures to the service:
// a store that cannot load gives nothing, writes that fail are the store's own business.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "application/broadcast/navigation_settings.hpp"
#include "domain/broadcast/history.hpp"
#include "domain/broadcast/live_command.hpp"
#include "domain/broadcast/live_session.hpp"
#include "domain/broadcast/slide.hpp"
#include "domain/shared/raw_json.hpp"

namespace orvane::app::broadcast {

// One entry of the active plan in show order.
struct PlanSlide {
    std::string key;
    domain::broadcast::Slide slide;
};

// What a free-text slide is built from.
struct TextSlide {
    std::string id;
    std::string title;
    std::optional<std::string> subtitle;
    std::string text;
};

// A recognised song-part slide.
struct SongPartRef {
    std::string song_id;
    std::string part_id;
    bool is_chorus = false;
};

class LiveStateRepository {
public:
    virtual ~LiveStateRepository() = default;
    // Absent when nothing is stored or it cannot be read.
    virtual std::optional<domain::broadcast::LiveSession> load() = 0;
    virtual void save(const domain::broadcast::LiveSession& session) = 0;
};

class HistoryRepository {
public:
    virtual ~HistoryRepository() = default;
    // Newest first, at most `limit`.
    virtual std::vector<domain::broadcast::HistoryEntry> load(std::size_t limit) = 0;
    virtual void push(const domain::broadcast::HistoryEntry& entry) = 0;
    virtual void clear() = 0;
};

class PlanSlides {
public:
    virtual ~PlanSlides() = default;
    // The active plan's slides in show order; empty without an active plan.
    virtual std::vector<PlanSlide> active_slides() = 0;
};

class SlideNavigation {
public:
    virtual ~SlideNavigation() = default;
    // The slide before or after the anchor; absent at the end of the plan or when the anchor
    // cannot be placed in it.
    virtual std::optional<domain::broadcast::Slide> step(const domain::broadcast::Slide& anchor,
                                                         const std::vector<PlanSlide>& plan,
                                                         const NavigationSettings& settings,
                                                         domain::broadcast::Direction direction) = 0;
    // Absent when the verse is not found.
    virtual std::optional<std::vector<domain::broadcast::Slide>> verse_slides(
        const NavigationSettings& settings, const domain::broadcast::VerseRef& target,
        const std::optional<domain::RawJson>& background) = 0;
    // Absent when the song or the part is not found.
    virtual std::optional<std::vector<domain::broadcast::Slide>> song_slides(
        const NavigationSettings& settings, const domain::broadcast::SongRef& target,
        const std::optional<std::string>& last_part_id, const std::optional<domain::RawJson>& background) = 0;
    // Absent for slides that are not song slides.
    virtual std::optional<SongPartRef> song_part_of(const domain::broadcast::Slide& slide) = 0;
    virtual domain::broadcast::Slide text_slide(const TextSlide& text,
                                                const std::optional<domain::RawJson>& background) = 0;
};

// Whether the drawing board is on air, which stops live control on every road.
class BoardGate {
public:
    virtual ~BoardGate() = default;
    virtual bool is_on_air() const = 0;
};

}  // namespace orvane::app::broadcast
