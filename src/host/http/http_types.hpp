#pragma once
// The request and response records that routes see. No network library types appear here, so
// route code compiles without Boost.Beast.
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::host::http {

// Request bodies are capped at 2 MiB unless a route raises the limit.
inline constexpr std::size_t kDefaultBodyLimit = 2 * 1024 * 1024;

bool iequals(std::string_view a, std::string_view b);

class Headers {
public:
    struct Field {
        std::string name;
        std::string value;
    };

    // The first value of a header, compared case-insensitively.
    std::optional<std::string> get(std::string_view name) const;
    std::vector<std::string> get_all(std::string_view name) const;
    bool has(std::string_view name) const;
    void add(std::string name, std::string value);
    // Replaces every field of that name.
    void set(std::string name, std::string value);
    void remove(std::string_view name);
    const std::vector<Field>& fields() const { return fields_; }

private:
    std::vector<Field> fields_;
};

struct PeerAddr {
    std::string ip;  // textual address; IPv4-mapped IPv6 addresses are given as IPv4
    std::uint16_t port = 0;
    bool is_loopback() const;
};

enum class BodyError { None, TooLarge, ReadFailed };

struct HttpRequest {
    std::string method;  // upper case, as sent
    std::string target;  // path and query as received
    std::string path;    // as received, no percent-decoding
    std::string query;   // without "?"
    Headers headers;
    std::string body;                            // small bodies
    std::optional<std::filesystem::path> body_file;  // bodies of the upload routes, on disk
    BodyError body_error = BodyError::None;
    PeerAddr peer;
    std::map<std::string, std::string> params;  // captured ":name" segments
    std::any caller;                             // what the authentication layer learned
    bool websocket_upgrade = false;              // the request asks for a WebSocket
    bool on_worker = false;   // handled on a worker thread: nothing may block
    bool needs_pool = false;  // a handler on the worker thread asked for the pool instead

    // The whole body, reading it from disk for the upload routes.
    std::string body_text() const;
    std::size_t body_size() const;
};

// Marker a handler returns to have the connection handed to the WebSocket endpoint; what it
// holds is the endpoint's own business.
struct UpgradeToken {
    virtual ~UpgradeToken() = default;
};

// A body sent from an open file: `length` bytes from `offset`, read and written in bounded
// pieces so a large file is never held in memory. When the file ends early the connection is
// closed, since the status and length are already on their way.
struct FileBody {
    std::shared_ptr<infra::fs::UniqueFd> fd;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A body made while it is sent, its length known before the first byte (an archive of files
// on disk, say). `read` runs on the blocking pool, one call at a time: it fills up to
// `capacity` bytes with what comes next and returns how many (more than 0 until `length` bytes
// are out); none when the promised body cannot be kept, which closes the connection.
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual std::uint64_t length() const = 0;
    virtual std::optional<std::size_t> read(char* out, std::size_t capacity) = 0;
};

struct Deferred;

struct HttpResponse {
    unsigned status = 200;
    Headers headers;
    std::string body;
    // A body that lives for the whole process (built-in files), sent without copying.
    std::optional<std::string_view> static_body;
    std::optional<FileBody> file_body;
    std::shared_ptr<BodySource> source_body;
    std::shared_ptr<UpgradeToken> upgrade;
    // Set by a handler that answers later (after network waits): the server sends what the
    // deferred work delivers instead, with the headers the layers put on this one added.
    std::shared_ptr<Deferred> deferred;

    std::size_t body_size() const {
        if (file_body) return static_cast<std::size_t>(file_body->length);
        if (source_body) return static_cast<std::size_t>(source_body->length());
        return static_body ? static_body->size() : body.size();
    }
    // Not meaningful for a file or source body.
    std::string_view body_view() const { return static_body ? *static_body : std::string_view(body); }

    static HttpResponse text(unsigned status, std::string body,
                             std::string content_type = "text/plain; charset=utf-8");
};

// Delivers a deferred answer; callable once, from any thread.
using Reply = std::function<void(HttpResponse)>;

struct Deferred {
    std::function<void(Reply)> start;  // begins the work, which ends by calling the reply
};

// The placeholder answer of a handler whose work goes on after it returns.
HttpResponse deferred_answer(std::function<void(Reply)> start);

}  // namespace orvane::host::http
