#pragma once
// The HTTP face of the media player under /api/v1/player: tracks, state, control, pitch and
// devices, plus browsing, streaming, upload and renders (their own modules), registered in one
// order.
#include <filesystem>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "application/host/host_service.hpp"
#include "application/media/media_service.hpp"
#include "host/http/router.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::host::routes {

struct PlayerRouteDeps {
    std::shared_ptr<app::media::MediaService> media;
    std::shared_ptr<app::host::HostService> host;  // the "audioDirectory" setting
    std::shared_ptr<infra::storage::Storage> storage;  // optional: "tracks.json"
    std::filesystem::path data_dir;                // where the default media folder lives
};

http::Router player_router(PlayerRouteDeps deps);

// A body {"semitones": a 32-bit integer}, other keys ignored; the strict reader's refusals, and
// 422 naming `record` for a body that is not an object.
std::variant<std::int32_t, http::HttpResponse> read_semitones_body(const http::HttpRequest& request,
                                                                   const char* record);

// The media folder the settings name now (created when missing).
std::filesystem::path player_media_dir(const PlayerRouteDeps& deps);

// The steps shared with the WebSocket command: the service's play or control, or its snapshot
// when the work fails.
domain::media::PlaybackState play_step(app::media::MediaService& media, const app::media::PlayRequest& request);
domain::media::PlaybackState control_step(app::media::MediaService& media,
                                          const std::vector<app::media::PlayerAction>& actions);

}  // namespace orvane::host::routes
