/*
 * Implements the header list and the small helpers of the request and response records. Header
 * fields keep their order and spelling, and lookups fold ASCII case at comparison time. The body
 * helpers choose between memory and disk by whether a body file is set.
 */
#include "host/http/http_types.hpp"

#include <fstream>
#include <iterator>

namespace orvane::host::http {

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded, so the result does not depend on the locale.
        auto la = (a[i] >= 'A' && a[i] <= 'Z') ? char(a[i] + 32) : a[i];
        auto lb = (b[i] >= 'A' && b[i] <= 'Z') ? char(b[i] + 32) : b[i];
        if (la != lb) return false;
    }
    return true;
}

std::optional<std::string> Headers::get(std::string_view name) const {
    for (const auto& f : fields_)
        if (iequals(f.name, name)) return f.value;
    return std::nullopt;
}

std::vector<std::string> Headers::get_all(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& f : fields_)
        if (iequals(f.name, name)) out.push_back(f.value);
    return out;
}

bool Headers::has(std::string_view name) const { return get(name).has_value(); }

void Headers::add(std::string name, std::string value) { fields_.push_back({std::move(name), std::move(value)}); }

void Headers::set(std::string name, std::string value) {
    // Must come before the add, which moves the name away. The new field lands at the end of the
    // list, not in the old place.
    remove(name);
    add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return iequals(f.name, name); });
}

bool PeerAddr::is_loopback() const {
    return ip.rfind("127.", 0) == 0 || ip == "::1";
}

std::string HttpRequest::body_text() const {
    if (!body_file) return body;
    std::ifstream in(*body_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t HttpRequest::body_size() const {
    if (!body_file) return body.size();
    std::error_code ec;
    auto n = std::filesystem::file_size(*body_file, ec);
    // The error code overload does not throw; a size that cannot be read counts as 0.
    return ec ? 0 : static_cast<std::size_t>(n);
}

HttpResponse HttpResponse::text(unsigned status, std::string body, std::string content_type) {
    HttpResponse r;
    r.status = status;
    r.headers.set("Content-Type", std::move(content_type));
    r.body = std::move(body);
    return r;
}

HttpResponse deferred_answer(std::function<void(Reply)> start) {
    HttpResponse r;
    // Nothing starts here: the work is only stored until someone calls it with a reply.
    r.deferred = std::make_shared<Deferred>(Deferred{std::move(start)});
    return r;
}

}  // namespace orvane::host::http
