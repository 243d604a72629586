#pragma once
// The rules of song search: the normalisation that makes comparisons blind to case, "ё" and
// punctuation, the full-text prefix query, the search request with its bounds, and the ranking
// of title and number hits.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/songbook/song.hpp"

namespace orvane::domain::songbook {

// Lower case (full mapping), "ё" as "е", letters and numbers kept, each run of other characters
// one space between words, none at either end.
std::string normalize_for_search(std::string_view text);
// Appends the normalised text to `out` (cleared first), so a loop can reuse one buffer.
void normalize_for_search_into(std::string_view text, std::string& out);

// A quick and exact pre-test: false only when `raw` cannot normalise to a text that contains
// the (normalised) query, because no character of `raw` lowers to the query's first one.
bool may_contain_normalized(std::string_view raw, std::string_view query);

// Every word of a normalised text as a quoted prefix term ("блажен"* "муж"*); none without words.
std::optional<std::string> fts_prefix_query(std::string_view normalized);

inline constexpr std::size_t kDefaultSearchLimit = 100;
inline constexpr std::size_t kMaxSearchLimit = 200;

struct SearchRequest {
    std::string query;  // normalised
    bool lyrics = false;
    std::optional<std::set<std::string>> collections;  // never empty when present
    std::size_t limit = kDefaultSearchLimit;           // 1 to 200

    static SearchRequest make(std::string_view query, const std::optional<std::string>& mode,
                              const std::optional<std::string>& collections,
                              std::optional<std::uint64_t> limit);
    bool wants(std::string_view collection_id) const;
};

// Stable: exact number matches first, then title or number prefix matches, then by title bytes.
void rank_by_relevance(std::vector<Song>& songs, std::string_view query);

}  // namespace orvane::domain::songbook
