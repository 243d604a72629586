#include "domain/host/browse.hpp"

namespace orvane::domain::host {

bool is_forbidden_browse_path(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

std::string path_parent(std::string_view path) {
    const bool rooted = !path.empty() && path.front() == '/';
    // End offsets of the components, in order. A "." counts only as the very first component of
    // a relative path ("./x" has the parent ".").
    std::vector<std::size_t> ends;
    std::size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == '/') {
            ++pos;
            continue;
        }
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(pos, end - pos);
        if (part != "." || (pos == 0 && !rooted)) ends.push_back(end);
        pos = end;
    }
    if (ends.size() >= 2) return std::string(path.substr(0, ends[ends.size() - 2]));
    if (ends.size() == 1) return rooted ? "/" : "";
    return "";
}

}  // namespace orvane::domain::host
