#pragma once
// The one JSON form in which screens and panels learn what is on air (output only), and the
// JSON form of history entries.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
// The same message as compact text around the compact text of the live state.
std::string state_update_text(const std::string& state_text);

// The compact text of the live state (keys in ascending order) of the snapshot last asked for.
// One change is asked for by the STATE_UPDATE every screen gets and by the answer of the command
// that made it: it is written out once for both.
class LiveStateTexts {
public:
    std::shared_ptr<const std::string> state_text(const domain::broadcast::LiveSnapshot& snapshot);

private:
    std::mutex mutex_;
    std::optional<domain::broadcast::LiveSnapshot> snapshot_;
    std::shared_ptr<const std::string> text_;
};

// History entries as [{"timestamp", "slide"}], in the order given.
OrderedJson history_items_json(const std::vector<domain::broadcast::HistoryEntry>& entries);

}  // namespace orvane::host::dto
