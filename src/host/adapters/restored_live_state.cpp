/*
 * Loads the stored live session and fills in its typography from the stored slide and appearance
 * configuration.
 */
#include "host/adapters/restored_live_state.hpp"

#include "host/adapters/live_wire.hpp"
#include "host/dto/slide_json.hpp"

namespace orvane::host::adapters {

std::optional<domain::broadcast::LiveSession> TypographyRestoringLiveState::load() {
    auto session = stored_->load();
    if (!session || !session->appearance_config) return session;
    const auto& shown = session->current_slide ? session->current_slide : session->slide;
    if (!shown) return session;
    const Json slide = dto::value_of(shown->payload);
    const Json config = dto::value_of(*session->appearance_config);
    // When the configuration yields no typography, the session goes back as it was loaded.
    if (auto typography = typography_for_slide(&slide, &config)) session->typography = std::move(typography);
    return session;
}

}  // namespace orvane::host::adapters
