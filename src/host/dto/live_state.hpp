#pragma once
// The one JSON form in which screens and panels learn what is on air (output only), and the
// JSON form of history entries.
#include <vector>

#include "domain/broadcast/history.hpp"
#include "domain/broadcast/live_session.hpp"
#include "host/dto/slide_json.hpp"

namespace orvane::host::dto {

// The live state of a snapshot in declared key order, for answers written directly.
OrderedJson live_state_json(const domain::broadcast::LiveSnapshot& snapshot);
// The same with keys in ascending order at every level (WebSocket messages, map-built answers).
Json live_state_value(const domain::broadcast::LiveSnapshot& snapshot);
// The STATE_UPDATE message: {"state": the live state, "type": "STATE_UPDATE"}.
Json state_update_message(const domain::broadcast::LiveSnapshot& snapshot);

// History entries as [{"timestamp", "slide"}], in the order given.
OrderedJson history_items_json(const std::vector<domain::broadcast::HistoryEntry>& entries);

}  // namespace orvane::host::dto
