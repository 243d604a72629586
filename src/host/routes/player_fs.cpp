/*
 * Lists folders of the media directory as JSON and streams audio files out of it. Both handlers
 * take the "path" query, let resolve_within refuse it before any file is touched, and only then
 * join the result to player_media_dir. serve_file_response opens the file once and hands that
 * descriptor to the response, so the checks, the size and the bytes sent concern the same open
 * file. Failures stay plain: a folder that cannot be listed shows as empty, and a file that cannot
 * be opened is a 404.
 */
#include "host/routes/player_fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <variant>

#include "domain/host/text.hpp"
#include "domain/media/track.hpp"
#include "host/http/byte_range.hpp"
#include "host/http/url.hpp"
#include "infrastructure/audio/browse.hpp"
#include "infrastructure/audio/mime.hpp"
#include "infrastructure/fs/path_safety.hpp"

namespace orvane::host::routes {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;

// Listings do not probe files; every file is shown with this duration.
constexpr double kListedDuration = 180.0;

// The "path" key of the query (form-decoded), empty when absent; a refusal when the query does
// not decode or names the key twice.
std::variant<std::string, HttpResponse> path_query(std::string_view query) {
    auto path = http::query_value(query, "path");
    if (path.refusal) return HttpResponse::text(400, *path.refusal);
    return path.value.value_or(std::string());
}

// "a/b/" gives "a", "a" gives "", "" gives none.
Json parent_path(const std::string& path) {
    if (path.empty()) return nullptr;
    // Slashes at both ends are cut off before the last separator is looked for, and a run of
    // slashes left at the end of the parent is dropped too: "/a//b/" gives inner "a//b", cut 2,
    // parent "a/" and then "a". A path of slashes alone has no name in it and gives "".
    auto first = path.find_first_not_of('/');
    if (first == std::string::npos) return "";
    auto last = path.find_last_not_of('/');
    auto inner = path.substr(first, last + 1 - first);
    auto cut = inner.find_last_of('/');
    if (cut == std::string::npos) return "";
    auto parent = inner.substr(0, cut);
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    return domain::host::lossy_utf8(parent);
}

HttpResponse browse_fs(const PlayerRouteDeps& deps, HttpRequest& request) {
    auto query = path_query(request.query);
    if (auto* refusal = std::get_if<HttpResponse>(&query)) return std::move(*refusal);
    const auto& path = std::get<std::string>(query);
    // The base is empty here, so this step only judges the path and yields its relative form; the
    // media folder is joined on below.
    auto relative = infra::fs::resolve_within({}, path);
    if (!relative) return forbid_path_traversal();

    Json items = Json::array();
    try {
        auto dir = player_media_dir(deps);
        if (!path.empty()) dir /= *relative;
        for (const auto& entry : infra::audio::list_audio_dir(dir, path)) items.push_back(entry_json(entry));
    } catch (const std::exception&) {
        // Drops the entries already collected when the listing throws halfway: the client gets a
        // 200 with an empty list, not a partial one.
        items = Json::array();
    }
    return http::json_response(200, Json{{"currentPath", path}, {"items", std::move(items)}, {"parentPath", parent_path(path)}});
}

HttpResponse stream_fs(const PlayerRouteDeps& deps, HttpRequest& request) {
    auto query = path_query(request.query);
    if (auto* refusal = std::get_if<HttpResponse>(&query)) return std::move(*refusal);
    auto relative = infra::fs::resolve_within({}, std::get<std::string>(query));
    if (!relative) return forbid_path_traversal();
    // Only audio files stream: the media folder may be the home folder or the data directory,
    // whose other files ("devices.json") are nobody's download.
    if (!domain::media::has_audio_extension(relative->filename().string())) return file_not_found_response();
    try {
        return serve_file_response(player_media_dir(deps) / *relative, range_header(request));
    } catch (const std::exception&) {
        return file_not_found_response();
    }
}

}  // namespace

// An unusual value counts as no header at all, so serve_file_response sends the whole file instead
// of refusing the request.
std::optional<std::string> range_header(const HttpRequest& request) {
    auto value = request.headers.get("Range");
    if (!value) return std::nullopt;
    for (unsigned char c : *value)
        if (!(c == '\t' || (c >= 32 && c <= 126))) return std::nullopt;
    return value;
}

HttpResponse file_not_found_response() { return http::json_response(404, Json{{"error", "not_found"}}); }

HttpResponse forbid_path_traversal() { return http::json_response(403, Json{{"error", "forbidden_path_traversal"}}); }

HttpResponse serve_file_response(const std::filesystem::path& file, const std::optional<std::string>& range) {
    // Non-blocking so that a named pipe in the folder cannot hold the open; regular files read
    // as usual.
    auto fd = std::make_shared<infra::fs::UniqueFd>(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!*fd) return file_not_found_response();
    struct stat st {};
    // fstat asks the open descriptor, not the path, so a file swapped after the open does not
    // change the result. A directory can be opened read-only as well, hence the S_ISREG test.
    if (::fstat(fd->get(), &st) != 0 || !S_ISREG(st.st_mode)) return file_not_found_response();
    const auto size = static_cast<std::uint64_t>(st.st_size);

    HttpResponse res;
    res.headers.add("Content-Type", std::string(infra::audio::guess_audio_mime(file)));
    if (range) {
        auto wanted = http::parse_byte_range(*range, size);
        // Both the parse and the seek must succeed before any 206 header is set, so the whole-file
        // answer below starts without leftovers of a failed range.
        if (wanted && ::lseek(fd->get(), static_cast<off_t>(wanted->start), SEEK_SET) >= 0) {
            res.status = 206;
            res.headers.add("Content-Range", "bytes " + std::to_string(wanted->start) + "-" +
                                                 std::to_string(wanted->end) + "/" + std::to_string(size));
            res.headers.add("Accept-Ranges", "bytes");
            // end is inclusive, so the length adds one: "bytes=100-199" of a 1000-byte file gives
            // start 100, length 100 and "bytes 100-199/1000". The body shares fd, which keeps the
            // file open while the response still holds it.
            res.file_body = http::FileBody{fd, wanted->start, wanted->end + 1 - wanted->start};
            return res;
        }
    }
    res.status = 200;
    res.file_body = http::FileBody{fd, 0, size};
    return res;
}

Json entry_json(const app::media::LibraryEntry& entry) {
    if (entry.is_dir)
        return Json{{"modified", entry.modified}, {"name", entry.name}, {"path", entry.path}, {"type", "directory"}};
    return Json{{"duration", kListedDuration}, {"extension", entry.extension}, {"modified", entry.modified},
                {"name", entry.name},          {"path", entry.path},           {"size", entry.size},
                {"type", "file"}};
}

void add_player_fs_routes(http::Router& router, std::shared_ptr<const PlayerRouteDeps> deps) {
    router.add({"GET"}, "/api/v1/player/fs/browse", [deps](HttpRequest& r) { return browse_fs(*deps, r); });
    router.add({"GET"}, "/api/v1/player/fs/stream", [deps](HttpRequest& r) { return stream_fs(*deps, r); });
}

}  // namespace orvane::host::routes
