#pragma once
// NEXT and PREV from the slide on air (the anchor), worked out only from what the anchor carries:
// a plan key or id places it in the plan, song and verse keys place it in a song or a chapter.
// Keeps no state and never wraps: past either end the answer is absent.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "application/broadcast/navigation_settings.hpp"
#include "application/broadcast/ports.hpp"
#include "domain/broadcast/live_session.hpp"
#include "domain/songbook/song.hpp"
#include "host/dto/slide_json.hpp"
#include "host/navigation/navigation_content.hpp"

namespace orvane::host::navigation {

std::optional<domain::broadcast::Slide> step(const domain::broadcast::Slide& anchor,
                                             const std::vector<app::broadcast::PlanSlide>& plan,
                                             const app::broadcast::NavigationSettings& settings,
                                             domain::broadcast::Direction direction, NavigationContent& content);

// The part after `current`; after a chorus shown out of order behind a later part, the first
// part after that one that is not a chorus.
std::optional<std::size_t> next_part_index(const std::vector<domain::songbook::SongPart>& parts, std::size_t current,
                                           const std::optional<std::string>& last_non_chorus_part_id);

// The slide's "background" value, carried over to the slide stepped to; null without one.
dto::Json inherited_background(const domain::RawJson& payload);

}  // namespace orvane::host::navigation
