/*
 * Answers requests for the web client, from an optional override directory first and the built-in
 * table second. serve_client turns the URL path into a relative one, read_client_file finds the
 * bytes, and file_response adds the content type and cache headers. A path that names no file
 * falls back to index.html, so that the client can handle its own page addresses, while API paths
 * and missing names with a dot get a 404.
 */
#include "host/client/client_files.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/client/embedded_files.hpp"

namespace orvane::host::client {

namespace fs = std::filesystem;

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

std::string_view trim(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// The relative path as plain names, or nothing when it must not be looked up on disk.
std::optional<fs::path> override_relative(std::string_view rel) {
    // Rebuilds the path segment by segment: "a//./b" becomes "a/b", whereas "./a" and "a/../b" are
    // refused, as is a path with no name at all. A refusal just skips the disk; the built-in table
    // is still searched with the original text.
    fs::path out;
    bool first = true;
    bool any = false;
    std::size_t pos = 0;
    while (pos <= rel.size()) {
        auto next = rel.find('/', pos);
        auto seg = rel.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (seg == "..") return std::nullopt;
        if (seg == ".") {
            if (first) return std::nullopt;
        } else if (!seg.empty()) {
            // A segment holds no slash, so appending it cannot replace the path gathered so far,
            // as an absolute one would.
            out /= std::string(seg);
            any = true;
        }
        first = false;
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    if (!any) return std::nullopt;
    return out;
}

const std::vector<EmbeddedFile>& table() {
    static const std::vector<EmbeddedFile> files = embedded_files();
    return files;
}

}  // namespace

std::string_view content_type_for(std::string_view rel) {
    auto dot = rel.rfind('.');
    // Without a dot the whole path counts as the extension. "app.min.JS" gives "js", and
    // "v1.2/readme" gives "2/readme", which matches no type and ends as octet-stream.
    auto ext = lower(dot == std::string_view::npos ? rel : rel.substr(dot + 1));
    static const std::pair<std::string_view, std::string_view> types[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"map", "application/json; charset=utf-8"},
        {"webmanifest", "application/manifest+json; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"xml", "application/xml; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"webp", "image/webp"},
        {"gif", "image/gif"},
        {"ico", "image/x-icon"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"otf", "font/otf"},
        {"ttf", "font/ttf"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},
        {"wasm", "application/wasm"},
    };
    for (const auto& [e, t] : types)
        if (e == ext) return t;
    return "application/octet-stream";
}

std::string_view cache_control_for(std::string_view rel) {
    // A browser may keep a file under assets/ for 31536000 seconds, 365 days, without asking
    // again, so changed content there needs a new name. Other files are revalidated before reuse.
    return rel.rfind("assets/", 0) == 0 ? "public, max-age=31536000, immutable" : "no-cache";
}

std::optional<ClientFile> read_client_file(std::string_view rel) {
    if (const char* env = std::getenv("ORVANE_CLIENT_DIR")) {
        auto dir = trim(env);
        std::error_code ec;
        // The error_code overload keeps a failed lookup from throwing; the search then falls
        // through to the built-in files.
        if (!dir.empty() && fs::is_directory(fs::path(std::string(dir)), ec)) {
            if (auto relative = override_relative(rel)) {
                auto path = fs::path(std::string(dir)) / *relative;
                if (fs::is_regular_file(path, ec)) {
                    std::ifstream in(path, std::ios::binary);
                    if (in) {
                        ClientFile f;
                        f.owned.assign(std::istreambuf_iterator<char>(in), {});
                        if (!in.bad()) return f;
                    }
                }
            }
        }
    }
    for (const auto& e : table()) {
        if (e.path.size() == rel.size() && e.path == rel) {
            ClientFile f;
            f.builtin = e.bytes;
            return f;
        }
    }
    return std::nullopt;
}

http::HttpResponse file_response(std::string_view rel, ClientFile file) {
    http::HttpResponse res;
    res.status = 200;
    res.headers.set("Content-Type", std::string(content_type_for(rel)));
    res.headers.set("Cache-Control", std::string(cache_control_for(rel)));
    // Built-in bytes are passed on as a view since they are static, while disk bytes are moved
    // into the response, which must own them. Testing the optional, not the size, keeps an empty
    // built-in file on the first branch.
    if (file.builtin)
        res.static_body = file.builtin;
    else
        res.body = std::move(file.owned);
    return res;
}

http::HttpResponse serve_client(const http::HttpRequest& request) {
    std::string_view path = request.path.empty() ? std::string_view("/") : std::string_view(request.path);
    // Unknown API paths get a JSON 404 here, or callers would receive the index page with status
    // 200. "/apiary" is not caught.
    if (path == "/api" || path.rfind("/api/", 0) == 0)
        return http::HttpResponse::text(404, R"({"error":"not_found"})", "application/json");
    auto rel = path;
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    if (!rel.empty()) {
        if (auto file = read_client_file(rel)) return file_response(rel, std::move(*file));
        auto slash = rel.rfind('/');
        auto last = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
        // Only the last segment is checked for a dot: a missing "assets/old.js" gets a 404, while
        // "v1.2/songs" goes on to the index page.
        if (last.find('.') != std::string_view::npos) return http::HttpResponse::text(404, "not found");
    }
    if (auto index = read_client_file("index.html")) return file_response("index.html", std::move(*index));
    return http::HttpResponse::text(404, "client bundle is missing");
}

}  // namespace orvane::host::client
