/*
 * Splits a multipart/form-data body into parts without copying their contents. Opening takes the
 * boundary from the content type and sets the body, from memory or from a mapped file; each call
 * of next() then moves forward by one part and returns an empty optional at the closing delimiter.
 * Position and failure live in the shared State, and a stored failure is returned by every later
 * call. Part contents are views, so the form, and the request when its body is in memory, must
 * outlive the parts.
 */
#include "host/http/multipart.hpp"

#include <string.h>

#include <utility>

#include "domain/shared/charset.hpp"
#include "infrastructure/fs/mapped_file.hpp"

namespace orvane::host::http {

namespace {

// RFC 2046 caps a boundary at 70 characters.
constexpr std::size_t kMaxBoundary = 70;
// The header block of one part; names and file names are short, so anything longer is garbage.
constexpr std::size_t kMaxPartHeaders = 16 * 1024;

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits "a; b=c; d=\"e;f\"" at the semicolons outside quotes.
std::vector<std::string_view> split_parameters(std::string_view value) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        // Inside quotes a backslash shields the next character, so an escaped quote does not end
        // the quoted stretch and a semicolon after it does not split.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            out.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last piece is added even when empty, so the result has at least one element;
    // multipart_boundary relies on that when it takes the front.
    out.push_back(value.substr(start));
    return out;
}

std::string unquote(std::string_view v) {
    v = trim(v);
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        // The backslash is dropped and the character after it kept, so "a\"b" gives a"b. A
        // backslash right before the closing quote has nothing to escape and stays.
        if (v[i] == '\\' && i + 2 < v.size()) ++i;
        out += v[i];
    }
    return out;
}

// An extended parameter value, "UTF-8''caf%C3%A9" (RFC 8187); only UTF-8 is taken.
std::optional<std::string> decode_extended(std::string_view v) {
    v = trim(v);
    auto first = v.find('\'');
    if (first == std::string_view::npos) return std::nullopt;
    auto second = v.find('\'', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string charset;
    for (char c : v.substr(0, first)) charset += lower(c);
    if (charset != "utf-8") return std::nullopt;
    std::string out;
    // Starts after the second apostrophe, which skips the language tag between the two.
    for (std::size_t i = second + 1; i < v.size(); ++i) {
        // The bound makes sure both digits exist. %C3 becomes 12 * 16 + 3 = 195; a percent sign
        // without two hex digits is copied as it stands.
        if (v[i] == '%' && i + 2 < v.size() && hex_digit(v[i + 1]) >= 0 && hex_digit(v[i + 2]) >= 0) {
            out += char(hex_digit(v[i + 1]) * 16 + hex_digit(v[i + 2]));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return domain::decode_to_utf8(out, "UTF-8");
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

MultipartError failure(bool too_large) { return {std::string(kMultipartFailure), too_large}; }

}  // namespace

std::optional<std::string> header_parameter(std::string_view value, std::string_view parameter) {
    auto params = split_parameters(value);
    std::optional<std::string> plain;
    // Starts at 1 because the first piece is the value itself, such as "form-data".
    for (std::size_t i = 1; i < params.size(); ++i) {
        auto p = trim(params[i]);
        auto eq = p.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = trim(p.substr(0, eq));
        auto val = p.substr(eq + 1);
        // For "filename" this matches the nine-character key "filename*". If its value cannot be
        // decoded the loop goes on, and a plain parameter before or after it still counts.
        if (key.size() == parameter.size() + 1 && key.back() == '*' &&
            iequals_ascii(key.substr(0, parameter.size()), parameter)) {
            // The extended form carries the exact bytes; it wins over the plain one.
            if (auto decoded = decode_extended(val)) return decoded;
        } else if (!plain && iequals_ascii(key, parameter)) {
            plain = unquote(val);
        }
    }
    return plain;
}

std::optional<std::string> multipart_boundary(std::string_view content_type) {
    auto params = split_parameters(content_type);
    if (!iequals_ascii(trim(params.front()), "multipart/form-data")) return std::nullopt;
    auto boundary = header_parameter(content_type, "boundary");
    // An empty boundary would leave "--" as the delimiter, and any line starting with two dashes
    // would then split the body.
    if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
    return boundary;
}

// Held through a pointer, so moving the form leaves the state, and the mapping the body may point
// into, where it is.
struct MultipartForm::State {
    std::optional<infra::fs::MappedFile> mapping;
    std::string_view body;
    std::string delimiter;  // "--" and the boundary
    bool too_large = false;
    std::size_t pos = 0;    // where the next delimiter is expected
    bool started = false;
    bool finished = false;
    std::optional<MultipartError> failed;
};

MultipartForm::MultipartForm(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here rather than in the class because the unique_ptr can only destroy State where the
// type is complete.
MultipartForm::MultipartForm(MultipartForm&&) noexcept = default;
MultipartForm& MultipartForm::operator=(MultipartForm&&) noexcept = default;
MultipartForm::~MultipartForm() = default;

std::variant<MultipartForm, std::string> MultipartForm::open(std::string_view content_type, std::string_view body,
                                                             BodyError body_error) {
    auto boundary = multipart_boundary(content_type);
    if (!boundary) return std::string(kMultipartRefusal);
    auto state = std::make_unique<State>();
    state->body = body;
    state->delimiter = "--" + *boundary;
    // A body over the limit is not refused at once: parts that arrived whole are still handed out,
    // and the flag only colours the error met where the data stops.
    state->too_large = body_error == BodyError::TooLarge;
    // Opening still succeeds; the read failure comes out of the first next().
    if (body_error == BodyError::ReadFailed) state->failed = failure(false);
    return MultipartForm(std::move(state));
}

std::variant<MultipartForm, std::string> MultipartForm::open(const HttpRequest& request) {
    auto content_type = request.headers.get("Content-Type").value_or("");
    if (!request.body_file) return open(content_type, request.body, request.body_error);
    // Opened with an empty body first, so a bad content type is refused before the file is mapped.
    auto opened = open(content_type, std::string_view(), request.body_error);
    if (auto* form = std::get_if<MultipartForm>(&opened)) {
        auto mapped = infra::fs::MappedFile::open(*request.body_file);
        if (mapped) {
            form->state_->mapping.emplace(std::move(mapped.value()));
            // Taken only after the mapping has reached its final place in the state.
            form->state_->body = form->state_->mapping->bytes();
        } else if (!form->state_->failed) {
            form->state_->failed = failure(false);
        }
    }
    return opened;
}

std::variant<std::optional<MultipartPart>, MultipartError> MultipartForm::next() {
    State& s = *state_;
    // Checked before anything else, so a failed form never resumes at a stale position.
    if (s.failed) return *s.failed;
    if (s.finished) return std::optional<MultipartPart>();
    const std::string_view body = s.body;
    const std::string_view delim = s.delimiter;

    auto fail = [&s](bool too_large) -> std::variant<std::optional<MultipartPart>, MultipartError> {
        s.failed = failure(too_large);
        return *s.failed;
    };

    if (!s.started) {
        // The first delimiter opens the body or follows a preamble that ends in a line break.
        std::size_t at = 0;
        while (true) {
            auto found = body.find(delim, at);
            if (found == std::string_view::npos) return fail(s.too_large);
            // Delimiter text in the middle of a line does not count. The test for 2 keeps the
            // subtraction from wrapping below zero.
            if (found == 0 || (found >= 2 && body.substr(found - 2, 2) == "\r\n")) {
                s.pos = found;
                break;
            }
            at = found + 1;
        }
        s.started = true;
    }

    std::size_t p = s.pos + delim.size();
    // The two bytes after the delimiter decide what follows: "--" closes the form, a line break
    // opens a part.
    if (p + 2 > body.size()) return fail(s.too_large);
    if (body.substr(p, 2) == "--") {
        s.finished = true;
        return std::optional<MultipartPart>();
    }
    while (p < body.size() && is_space(body[p])) ++p;
    // The size limit is blamed only when the body stops before a full line break could fit; wrong
    // bytes that did arrive are a plain syntax error.
    if (body.substr(p, 2) != "\r\n") return fail(s.too_large && p + 2 > body.size());
    p += 2;

    // The header lines run up to an empty line; a part may have none.
    std::string_view headers;
    std::size_t content_start = 0;
    if (body.substr(p, 2) == "\r\n") {
        // No header lines: the content begins right after the empty line.
        content_start = p + 2;
    } else {
        auto blank = body.find("\r\n\r\n", p);
        // With more than the header cap left and no empty line in it, the block is too long
        // whatever was cut off, so the size limit is not blamed.
        if (blank == std::string_view::npos) return fail(s.too_large && body.size() - p <= kMaxPartHeaders);
        if (blank - p > kMaxPartHeaders) return fail(false);
        // Keeps the line break of the last header line, so each line in the loop below ends the
        // same way.
        headers = body.substr(p, blank + 2 - p);
        content_start = blank + 4;
    }

    MultipartPart part;
    while (!headers.empty()) {
        auto eol = headers.find("\r\n");
        auto line = headers.substr(0, eol);
        headers.remove_prefix(eol == std::string_view::npos ? headers.size() : eol + 2);
        if (line.empty()) continue;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return fail(false);
        auto name = trim(line.substr(0, colon));
        auto value = trim(line.substr(colon + 1));
        if (iequals_ascii(name, "Content-Disposition")) {
            part.name_ = header_parameter(value, "name");
            part.file_name_ = header_parameter(value, "filename");
        } else if (iequals_ascii(name, "Content-Type")) {
            part.content_type_ = std::string(value);
        }
    }

    // The line break before a delimiter belongs to the delimiter, not to the content. Searching
    // for both together keeps delimiter text inside a content line from ending the part.
    std::string closing = "\r\n" + s.delimiter;
    const void* hit = content_start <= body.size()
                          ? ::memmem(body.data() + content_start, body.size() - content_start, closing.data(), closing.size())
                          : nullptr;
    if (!hit) {
        // The content never ends: the next call fails the same way.
        part.content_ = failure(s.too_large);
        s.failed = failure(s.too_large);
    } else {
        auto end = static_cast<std::size_t>(static_cast<const char*>(hit) - body.data());
        part.content_ = body.substr(content_start, end - content_start);
        // Skips the line break so that the position rests on the delimiter itself, as the next
        // call expects. Content starting at 100 with a hit at 150 is 50 bytes long and leaves the
        // position at 152.
        s.pos = end + 2;
    }
    return std::optional<MultipartPart>(std::move(part));
}

std::variant<std::string_view, MultipartError> MultipartPart::bytes() const { return content_; }

std::variant<std::string, MultipartError> MultipartPart::text() const {
    if (auto* error = std::get_if<MultipartError>(&content_)) return *error;
    std::string charset;
    // The charset comes from the part's own Content-Type, not from the request's. The result is a
    // converted copy, whereas bytes() hands out the raw view.
    if (content_type_) charset = header_parameter(*content_type_, "charset").value_or("");
    return domain::decode_to_utf8(std::get<std::string_view>(content_), charset);
}

}  // namespace orvane::host::http
