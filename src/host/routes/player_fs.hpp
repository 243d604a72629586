#pragma once
// Browsing and streaming the media folder (GET /api/v1/player/fs/browse and /fs/stream), and
// the file answers that the recording routes reuse.
//
// Shared file answers:
// - serve_file_response: a file whole (200) or as one byte range (206, Content-Range,
//   Accept-Ranges), its body sent from disk in bounded chunks. A missing or non-regular file
//   is the 404 below; a range that does not parse or cannot be served gets the whole file,
//   there is no 416. Blocking (opens the file): run it where blocking work runs.
// - file_not_found_response: 404 {"error": "not_found"}.
// - forbid_path_traversal: 403 {"error": "forbidden_path_traversal"}.
// The content type comes from infra::audio::guess_audio_mime.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "application/media/model.hpp"
#include "host/http/json_body.hpp"
#include "host/http/router.hpp"
#include "host/routes/player_routes.hpp"

namespace orvane::host::routes {

http::HttpResponse serve_file_response(const std::filesystem::path& file, const std::optional<std::string>& range);
http::HttpResponse file_not_found_response();
// The request's Range header when its value is visible ASCII and tabs only, else none.
std::optional<std::string> range_header(const http::HttpRequest& request);
http::HttpResponse forbid_path_traversal();

// One listed entry, keys sorted: a folder's "modified", "name", "path", "type"; a file's also
// "duration" (always 180.0: files are not probed), "extension" and "size".
http::Json entry_json(const app::media::LibraryEntry& entry);

// The browse and stream routes, in that order.
void add_player_fs_routes(http::Router& router, std::shared_ptr<const PlayerRouteDeps> deps);

}  // namespace orvane::host::routes
