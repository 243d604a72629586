#pragma once
// One level of the host computer's directory tree, as the settings page walks it to pick the
// audio and recordings folders.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::domain::host {

struct DirectoryEntry {
    std::string name;  // the entry's file name
    std::string path;  // the listed path joined with the name
};

struct DirectoryListing {
    std::string path;  // as received; empty for the list of starting points
    std::vector<DirectoryEntry> entries;  // in display order
    std::optional<std::string> parent;   // absent only for the list of starting points
};

// True when a segment of the path, split at "/" and "\", is exactly "..": browsing never climbs.
bool is_forbidden_browse_path(std::string_view path);

// The path with its last component removed: "/home/user" gives "/home", "/home" gives "/",
// "music" gives "". A path without a parent ("/", "") gives the empty text. Repeated slashes and
// "." components are not components; what remains is a prefix of the path as given.
std::string path_parent(std::string_view path);

}  // namespace orvane::domain::host
