/*
 * Builds and takes apart the text ids of songs and parts, and reads numbers out of free-form song
 * numbers and part labels, giving nothing where no digits stand in the expected place.
 */
#include "domain/songbook/song.hpp"

#include <charconv>
#include <string>

#include "domain/shared/text.hpp"

namespace orvane::domain::songbook {

std::string song_id(std::string_view collection_id, std::int64_t row_id) {
    return std::string(collection_id) + ":" + std::to_string(row_id);
}

std::string part_id(std::string_view collection_id, std::int64_t song_row_id, std::int64_t part_row_id) {
    return std::string(collection_id) + "-" + std::to_string(song_row_id) + "-" + std::to_string(part_row_id);
}

std::string strip_collection_prefix(std::string_view collection_id, std::string_view song_id) {
    // The colon is part of the prefix, so collection "abc" strips "abc:5" to "5" but leaves
    // "abcd:5" alone.
    std::string prefix = std::string(collection_id) + ":";
    if (song_id.starts_with(prefix)) return std::string(song_id.substr(prefix.size()));
    return std::string(song_id);
}

std::optional<double> sort_number(std::string_view number) {
    std::size_t digits = 0;
    while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    double base = 0;
    for (std::size_t i = 0; i < digits; ++i) base = base * 10 + (number[i] - '0');

    // Spaces between digits and letter do not count, so "12 b" gives 12.2 just as "12b" does.
    auto rest = trim_unicode(number.substr(digits));
    int letter = 0;
    if (!rest.empty()) {
        std::size_t pos = 0;
        auto lowered = lower_full(next_utf8(rest, pos));
        char32_t c = lowered.empty() ? U'\0' : lowered.front();
        // The size test ignores "İ", which lowers to two characters and would otherwise count as
        // "i". Upper and lower case give the same value.
        if (lowered.size() == 1 && c >= U'a' && c <= U'z') letter = static_cast<int>(c - U'a') + 1;
        else if (lowered.size() == 1 && c >= U'\u0430' && c <= U'\u0438') letter = static_cast<int>(c - U'\u0430') + 1;
    }
    return base + letter / 10.0;
}

std::optional<std::int64_t> label_number(std::string_view label) {
    std::size_t start = label.size();
    while (start > 0 && label[start - 1] >= '0' && label[start - 1] <= '9') --start;
    if (start == label.size()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(label.data() + start, label.data() + label.size(), value);
    // The run holds digits only, so "A-2" gives 2, not -2; a run too long for 64 bits fails here
    // through ec.
    if (ec != std::errc() || end != label.data() + label.size()) return std::nullopt;
    return value;
}

}  // namespace orvane::domain::songbook
