/*
 * Checks names by their text alone. Both the single-name check and the path join rest on
 * `segment_ok`, so a component is judged by the same rules either way.
 */
#include "infrastructure/fs/path_safety.hpp"

#include "domain/shared/text.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::fs {

namespace {
bool is_separator(char c) { return c == '/' || c == '\\'; }
}  // namespace

bool segment_ok(std::string_view segment) {
    if (segment == "." || segment == "..") return false;
    if (segment.find(':') != std::string_view::npos) return false;
    auto points = code_points(segment);
    if (!points) return false;
    // Compared as code points, not bytes: 0x80 to 0x9F also occur as continuation bytes inside
    // ordinary letters.
    for (auto cp : *points)
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    return true;
}

bool is_safe_file_name(std::string_view name) {
    if (name.empty()) return false;
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    if (!segment_ok(name)) return false;
    // Trimming changes the length only if there was white space at an end.
    return domain::trim_unicode(name).size() == name.size();
}

std::optional<std::filesystem::path> resolve_within(const std::filesystem::path& base, std::string_view relative) {
    std::filesystem::path out = base;
    std::size_t i = 0;
    // "/a//b\c" gives base/a/b/c. Leading separators are dropped, which matters because joining an
    // absolute path would replace `base` altogether.
    while (i < relative.size()) {
        while (i < relative.size() && is_separator(relative[i])) ++i;
        std::size_t start = i;
        while (i < relative.size() && !is_separator(relative[i])) ++i;
        // Reached when only separators were left, as in "a/".
        if (i == start) break;
        auto segment = relative.substr(start, i - start);
        if (!segment_ok(segment)) return std::nullopt;
        out /= std::filesystem::path(std::string(segment));
    }
    return out;
}

}  // namespace orvane::infra::fs
