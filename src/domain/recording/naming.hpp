#pragma once
// How take files are named: "{service date}-{name}.wav" inside the recordings directory.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::domain::recording {

// File names are limited to this many bytes by the common Linux file systems.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// Room kept in a take's file name for the "-2" ... "-9999" that a taken name gets.
inline constexpr std::size_t kNumberingRoom = 5;

// The trimmed text when it has the shape YYYY-MM-DD (digits, ranges not checked), else the UTC
// date of `now_ms`.
std::string sanitize_service_date(std::string_view text, std::uint64_t now_ms);

// The UTC calendar date of a time in milliseconds since the epoch, as YYYY-MM-DD.
std::string utc_date(std::uint64_t now_ms);

// A name that is safe as one file name: the characters that file systems or our own path checks
// refuse (NUL, " * / : < > ? \ |, control characters below U+0020 and U+007F-U+009F, bytes that
// are not UTF-8) become "_"; surrounding white space goes; an empty result is "track".
std::string sanitize_filename(std::string_view name);

// Sanitised date, "-", sanitised name, ".", extension. The name part is cut at a character
// boundary so that the whole name, with room for numbering, stays within 255 bytes.
std::string recording_file_name(std::string_view service_date, std::string_view name, std::string_view extension,
                                std::uint64_t now_ms);
std::string wav_file_name(std::string_view service_date, std::string_view name, std::uint64_t now_ms);

// The name offered for downloads: the name with its last extension replaced by ".mp3".
std::string offered_mp3_name(std::string_view full_name);

// "{stem}-trimmed.wav" beside the path ("recording" when the stem is not UTF-8).
std::filesystem::path trimmed_path_for(const std::filesystem::path& path);

// The longest prefix of the text of at most `max_bytes` bytes that ends on a character boundary.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

}  // namespace orvane::domain::recording
