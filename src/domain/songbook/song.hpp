#pragma once
// A song of one collection with its parts, the song as an editor submits it, and the text forms
// of song and part ids.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::domain::songbook {

struct SongPart {
    std::string id;  // "{collection id}-{song row id}-{part row id}"
    std::string part_type;
    std::string label;
    std::string text;
    std::optional<std::string> chords_text;

    bool operator==(const SongPart&) const = default;
};

struct Song {
    std::string id;  // "{collection id}:{row id}"
    std::string collection_id;
    std::string collection;  // the collection's display title
    std::string number;      // as stored; not necessarily numeric
    std::string title;
    std::string category;  // empty without one
    std::string key;       // empty without one
    std::vector<SongPart> parts;  // empty in lists read without parts and in search results
    std::optional<std::string> default_flow;

    // Whether the normalised title, number or (with lyrics) any part's text contains the
    // already normalised query.
    bool matches(std::string_view query, bool include_lyrics) const;

    bool operator==(const Song&) const = default;
};

struct SongDraft {
    std::string number;
    std::string title;
    std::string category;
    std::string key;
    std::vector<SongPart> parts;
    std::optional<std::string> id;
    std::optional<std::string> collection;
    std::optional<std::string> default_flow;
};

std::string song_id(std::string_view collection_id, std::int64_t row_id);
std::string part_id(std::string_view collection_id, std::int64_t song_row_id, std::int64_t part_row_id);
// The song id less "{collection id}:" when it begins with exactly those bytes; else unchanged.
std::string strip_collection_prefix(std::string_view collection_id, std::string_view song_id);

// The number of a song without one.
inline constexpr std::string_view kUnnumbered = "б/н";
// The title of a song without one.
inline constexpr std::string_view kUntitled = "Без названия";

// Where a song number sorts: its leading ASCII digits, plus a tenth per letter of the first
// character after them (a to z count 1 to 26, Cyrillic а to и 1 to 9), so 12b sorts as 12.2.
// None when the number does not start with a digit.
std::optional<double> sort_number(std::string_view number);
// The trailing run of ASCII digits of a part label ("Куплет 2" gives 2); none when the label
// does not end in a digit or the run does not fit 64 bits.
std::optional<std::int64_t> label_number(std::string_view label);

}  // namespace orvane::domain::songbook
