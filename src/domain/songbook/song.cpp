#include "domain/songbook/song.hpp"

#include <string>

namespace orvane::domain::songbook {

std::string song_id(std::string_view collection_id, std::int64_t row_id) {
    return std::string(collection_id) + ":" + std::to_string(row_id);
}

std::string part_id(std::string_view collection_id, std::int64_t song_row_id, std::int64_t part_row_id) {
    return std::string(collection_id) + "-" + std::to_string(song_row_id) + "-" + std::to_string(part_row_id);
}

std::string strip_collection_prefix(std::string_view collection_id, std::string_view song_id) {
    std::string prefix = std::string(collection_id) + ":";
    if (song_id.starts_with(prefix)) return std::string(song_id.substr(prefix.size()));
    return std::string(song_id);
}

}  // namespace orvane::domain::songbook
