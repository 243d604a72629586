#pragma once
// POST /api/v1/player/tracks/upload: a new audio file into the media folder and the track list,
// as a multipart form (the file and its details) or as a raw body named by the query string.
// Every refusal comes before anything is written.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/http/router.hpp"
#include "host/routes/player_routes.hpp"

namespace orvane::host::routes {

// The route's body limit.
inline constexpr std::size_t kTrackUploadLimit = 100u << 20;
// A raw body is read up to this size.
inline constexpr std::size_t kRawTrackUploadLimit = 50u << 20;
// The id a raw upload is listed under until the next scan gives it its own.
inline constexpr const char* kRawUploadTrackId = "tr-new-uploaded";

// "%20" read as a space, trimmed, at most 255 bytes, one safe name; none when refused. The name
// an upload is finally stored under must also have an audio extension.
std::optional<std::string> sanitize_upload_name(std::string_view text);

void add_player_upload_route(http::Router& router, std::shared_ptr<const PlayerRouteDeps> deps);

}  // namespace orvane::host::routes
