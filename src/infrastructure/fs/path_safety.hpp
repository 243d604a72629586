#pragma once
// Guards for file names and relative paths that clients send. Pure: nothing here touches the disk.
#include <filesystem>
#include <optional>
#include <string_view>

namespace orvane::infra::fs {

// One non-empty path component: refuses "." and "..", ":" and control characters (below U+0020,
// U+007F to U+009F). Text that is not valid UTF-8 is refused as well.
bool segment_ok(std::string_view segment);

// A single safe file name: non-empty, no separator, a safe segment, no white space at either end.
bool is_safe_file_name(std::string_view name);

// `base` joined with the plain names of `relative` (separators "/" and "\", empty segments
// skipped); none when any segment is ".." or unsafe. An empty relative text gives `base`.
std::optional<std::filesystem::path> resolve_within(const std::filesystem::path& base, std::string_view relative);

}  // namespace orvane::infra::fs
