#pragma once
// One backing track of the media folder, and the rules that name it: its id, which file names
// count as audio, and the parts of a file name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::domain::media {

inline constexpr std::string_view kUnknownArtist = "Неизвестный исполнитель";
inline constexpr std::string_view kDefaultCategory = "minus";
// The title of a track whose file name has no usable stem.
inline constexpr std::string_view kDefaultTitle = "track";

struct Track {
    std::string id;
    std::string title;
    std::string artist;
    std::string category;
    std::string file_name;  // the file's own name in the media folder, as stored
    std::optional<std::string> linked_song_id;
    std::uint64_t file_size = 0;  // bytes
    double duration = 0.0;        // seconds
    std::int32_t pitch_semi = 0;

    bool operator==(const Track&) const = default;
};

// "tr-" and the FNV-1a 64 hash of the name's bytes as 16 lower-case hexadecimal digits: the
// same file keeps its id across scans and restarts.
std::string stable_track_id(std::string_view file_name);

// mp3, wav, ogg, oga, m4a, mp4, aac, wma, flac or opus, in any ASCII case.
bool is_audio_extension(std::string_view extension);

// A file name split at its last dot. A name whose only dot leads it (".mp3") has no extension
// and is all stem; "a." has the empty extension.
struct FileNameParts {
    std::string_view stem;
    std::optional<std::string_view> extension;
};
FileNameParts split_file_name(std::string_view name);

// Whether the name's extension passes is_audio_extension.
bool has_audio_extension(std::string_view name);

// The stem when it is not blank, else "track".
std::string default_title(std::string_view file_name);

}  // namespace orvane::domain::media
