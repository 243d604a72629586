#pragma once
// PLAYER_COMMAND messages of a socket: one play order or at most one playback action, run
// through the media service. Nothing is answered: every screen learns the outcome from
// PLAYER_STATE. The only reply is the refusal of a pitch outside -6..+6, to the sender alone.
#include <memory>

#include <nlohmann/json.hpp>

#include "application/host/host_service.hpp"
#include "application/media/media_service.hpp"
#include "host/realtime/outgoing_queue.hpp"

namespace orvane::host::realtime {

struct PlayerDispatch {
    std::shared_ptr<app::media::MediaService> media;
    std::shared_ptr<app::host::HostService> host;  // the "audioDirectory" setting of a PLAY
};

// Values of the wrong JSON type count as absent, never as errors.
void handle_player_command(const PlayerDispatch& dispatch, const nlohmann::json& message, OutgoingQueue& queue);

}  // namespace orvane::host::realtime
