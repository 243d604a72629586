/*
 * Decides how a body is delimited from its transfer codings and the presence of a length. The
 * values of all fields are joined into one ordered list, and the verdict then rests on the last
 * coding and on whether chunked also occurs earlier. Malformed lists are ruled out before an
 * undecoded coding is reported, so Invalid wins over Unsupported.
 */
#include "host/http/framing.hpp"

#include <string_view>

#include "host/http/http_types.hpp"

namespace orvane::host::http {

namespace {

bool is_ows(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_ows(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ows(s.back())) s.remove_suffix(1);
    return s;
}

bool is_token(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(char(c)) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

BodyFraming body_framing(const std::vector<std::string>& transfer_encodings, bool has_content_length) {
    if (transfer_encodings.empty()) return BodyFraming::Plain;
    // A length beside a transfer coding is the classic smuggling disagreement: refuse both.
    if (has_content_length) return BodyFraming::Invalid;
    // The name is a view into the caller's strings, which outlive the list.
    struct Coding {
        std::string_view name;
        bool has_parameters;
    };
    std::vector<Coding> codings;
    for (const auto& field : transfer_encodings) {
        std::string_view rest(field);
        while (true) {
            auto comma = rest.find(',');
            auto element = trimmed(rest.substr(0, comma));
            if (!element.empty()) {  // the list syntax allows empty elements
                auto semi = element.find(';');
                auto name = trimmed(element.substr(0, semi));
                if (!is_token(name)) return BodyFraming::Invalid;
                codings.push_back({name, semi != std::string_view::npos});
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    // Reached by a field that is present but holds only blanks and commas, such as " , ".
    if (codings.empty()) return BodyFraming::Invalid;
    const auto& last = codings.back();
    if (!iequals(last.name, "chunked") || last.has_parameters) return BodyFraming::Invalid;
    for (std::size_t i = 0; i + 1 < codings.size(); ++i)
        if (iequals(codings[i].name, "chunked")) return BodyFraming::Invalid;
    // "gzip, chunked" has two codings and is Unsupported, while "gzip" alone already failed above
    // because chunked must come last.
    return codings.size() == 1 ? BodyFraming::Chunked : BodyFraming::Unsupported;
}

}  // namespace orvane::host::http
