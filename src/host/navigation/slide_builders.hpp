#pragma once
// Song and verse slides: a loaded song or verse and the exact slide object of each of its
// sub-slides or chunks. The objects are JSON maps, so their keys come out in ascending order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "application/broadcast/navigation_settings.hpp"
#include "domain/broadcast/layout.hpp"
#include "domain/broadcast/slide.hpp"
#include "domain/songbook/song.hpp"
#include "host/dto/slide_json.hpp"
#include "host/navigation/navigation_content.hpp"

namespace orvane::host::navigation {

struct SongQuery {
    std::string song_id;
    std::optional<std::string> collection_id;  // looked in first
    std::optional<std::string> part_id;        // must exist in the song
    std::optional<std::string> last_non_chorus_part_id;
    bool two_line = false;
};

struct SongSlides {
    domain::songbook::Song song;
    std::optional<std::string> last_non_chorus_part_id;
    bool two_line = false;

    // The part's slide texts: line pairs in two-line mode, else the whole text; empty past the
    // last part.
    std::vector<std::string> pairs(std::size_t part) const;
    std::size_t sub_count(std::size_t part) const;
    // `part` must be a valid index; a sub-slide index past the part's last gives the last one.
    domain::broadcast::Slide slide(std::size_t part, std::size_t sub, const dto::Json& background, bool is_end) const;
    std::vector<domain::broadcast::Slide> part_slides(std::size_t part, const dto::Json& background) const;
    std::vector<domain::broadcast::Slide> all_slides(const dto::Json& background) const;
};

struct VerseQuery {
    std::string book_code;
    std::string translation;
    domain::broadcast::Typography typography;
    std::optional<std::string> secondary_translation;
    double min_font_percent = 70.0;
    std::uint32_t screen_width = 0;
    std::uint32_t screen_height = 0;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;
};

struct VerseSlides {
    VerseQuery query;
    std::string book_name;
    std::string book_short_name;
    std::vector<domain::broadcast::VerseChunk> chunks;  // never empty

    // A chunk index past the last gives the last chunk.
    domain::broadcast::Slide slide(std::size_t chunk, const dto::Json& background) const;
};

SongQuery song_query(const app::broadcast::NavigationSettings& settings, std::optional<std::string> collection_id,
                     std::string song_id, std::optional<std::string> part_id,
                     std::optional<std::string> last_non_chorus_part_id);
VerseQuery show_query(const app::broadcast::NavigationSettings& settings, std::string book_code, std::uint32_t chapter,
                      std::uint32_t verse);

// Absent when the song is not found, has no parts, or lacks the query's part.
std::optional<SongSlides> load_song_slides(NavigationContent& content, const SongQuery& query);
// Absent when the chapter has no verse with the query's number.
std::optional<VerseSlides> load_verse_slides(NavigationContent& content, const VerseQuery& query);

// A background given as JSON text: null when absent or not JSON.
dto::Json read_background(const std::optional<domain::RawJson>& background);

}  // namespace orvane::host::navigation
