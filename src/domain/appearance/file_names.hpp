#pragma once
// Rules for the names of uploaded files, shared by backgrounds and fonts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::domain::appearance {

// A stored name must fit the file system's 255 bytes, and so must the temporary name it is
// first written under (the name and a 13-byte suffix).
inline constexpr std::size_t kMaxStoredNameBytes = 255 - 13;

// The last component of a "/"-separated name, empty and "." components skipped; none when
// nothing is left or the last one is "..".
std::optional<std::string_view> last_component(std::string_view name);

// The text after the last "." of the last component, unless its only "." is the first
// character; none without one. Not lower-cased.
std::optional<std::string_view> file_extension(std::string_view name);

// The last component without its extension; none when there is no last component.
std::optional<std::string_view> file_stem(std::string_view name);

// ASCII lower case.
std::string ascii_lower(std::string_view text);

// The last component with every character but ASCII letters, digits, "-" and "." replaced by
// one "_"; "background.jpg" when there is no last component or nothing is left.
std::string sanitize_file_name(std::string_view name);

// The name cut to `max_bytes`: the stem is shortened and the extension kept, or, when the
// extension alone is too long, the whole name is cut. Meant for ASCII names (safe names).
std::string fit_file_name(std::string_view name, std::size_t max_bytes);

}  // namespace orvane::domain::appearance
