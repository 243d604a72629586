/*
 * Writes an answer's status line and header block onto the end of the caller's string. Whatever
 * can cause a refusal is checked before the first byte is appended, so a false result leaves the
 * string unchanged. Values lose their outer blanks while being written.
 */
#include "host/net/response_head.hpp"

#include <boost/beast/http/status.hpp>
#include <charconv>
#include <limits>

namespace orvane::host::net {

namespace {
// Beast keeps a field's name and value each below this many bytes, counting ": " and CRLF.
constexpr std::size_t kFieldPartLimit = std::numeric_limits<std::uint16_t>::max();

bool rewritten_by_beast(std::string_view name) {
    return http::iequals(name, "Connection") || http::iequals(name, "Content-Length") ||
           http::iequals(name, "Transfer-Encoding");
}

// Beast stores a value without its leading and trailing blanks and tabs.
std::string_view trim_blanks(std::string_view v) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    return v;
}
}  // namespace

bool append_response_head(std::string& out, const http::HttpResponse& res, unsigned version, bool keep_alive,
                          bool bodiless) {
    const unsigned code = res.status;
    if (code > 999) return false;
    // A name or value of 65533 bytes passes and one of 65534 is refused; values are measured
    // before trimming.
    for (const auto& f : res.headers.fields())
        if (rewritten_by_beast(f.name) || f.name.size() + 2 > kFieldPartLimit || f.value.size() + 2 > kFieldPartLimit)
            return false;

    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(code));
    const auto digit = [](unsigned d) { return static_cast<char>('0' + d); };
    out += "HTTP/";
    out += digit(version / 10);
    out += '.';
    out += digit(version % 10);
    out += ' ';
    // 404 gives 4, 0 and 4; a code of four digits would break this, hence the limit above.
    out += digit(code / 100);
    out += digit(code / 10 % 10);
    out += digit(code % 10);
    out += ' ';
    out.append(reason.data(), reason.size());
    out += "\r\n";
    for (const auto& f : res.headers.fields()) {
        out += f.name;
        out += ": ";
        out += trim_blanks(f.value);
        out += "\r\n";
    }
    if (!bodiless) {
        // Room for the 20 digits of the largest 64-bit value, so the conversion cannot fail.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(res.body_size())).ptr;
        out += "Content-Length: ";
        out.append(digits, end);
        out += "\r\n";
    }
    // HTTP/1.0 closes by default and HTTP/1.1 stays open, so the field is written just when the
    // answer departs from its version's default.
    if (version < 11 && keep_alive) out += "Connection: keep-alive\r\n";
    if (version >= 11 && !keep_alive) out += "Connection: close\r\n";
    out += "\r\n";
    return true;
}

}  // namespace orvane::host::net
