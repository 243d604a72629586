/*
 * Brings queries and song fields to one normalised form, so that matching is a plain byte search.
 * Normalizer builds that form one character at a time, with short cuts for ASCII and basic
 * Cyrillic that must give the same result as the general path. SearchRequest::make normalises the
 * query once; Song::matches and rank_by_relevance expect it in that form and normalise the song's
 * fields themselves.
 */
#include "domain/songbook/search.hpp"

#include <algorithm>
#include <numeric>

#include "domain/shared/text.hpp"

namespace orvane::domain::songbook {

namespace {

constexpr char32_t kYo = 0x451;  // ё
constexpr char32_t kYe = 0x435;  // е

// Appends one lower-cased character, or marks a separator.
struct Normalizer {
    // The output is borrowed from the caller and must outlive the Normalizer.
    std::string& out;
    // True while out ends in a word character. A separator writes a space only then, so leading
    // separators vanish and a run of them gives one space.
    bool last_was_word = false;

    // Expects a character already in lower case. The fold of "ё" sits here and in feed's Cyrillic
    // branch, and the two must agree.
    void put(char32_t cp) {
        if (cp == kYo) cp = kYe;
        if (is_alphanumeric(cp)) {
            append_utf8(out, cp);
            last_was_word = true;
        } else if (last_was_word) {
            out += ' ';
            last_was_word = false;
        }
    }

    void feed(char32_t cp) {
        // ASCII and the basic Cyrillic block carry nearly all song text; their lower case is
        // a fixed offset and every letter there is alphabetic, so they skip the tables.
        if (cp < 0x80) {
            bool upper = cp >= 'A' && cp <= 'Z';
            if (upper || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
                out += char(upper ? cp + 32 : cp);
                last_was_word = true;
            } else if (last_was_word) {
                out += ' ';
                last_was_word = false;
            }
            return;
        }
        if (cp >= 0x400 && cp <= 0x45F) {
            // U+0400 to U+040F lie 0x50 below their lower case and U+0410 to U+042F lie 0x20
            // below. "Ё" (0x401) becomes 0x451, then folds to 0x435 and is written as D0 B5.
            if (cp < 0x410) cp += 0x50;
            else if (cp < 0x430) cp += 0x20;
            if (cp == kYo) cp = kYe;
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
            last_was_word = true;
            return;
        }
        // One character can lower to two, so each of them goes through put, which decides on its
        // own whether it is a word character.
        for (char32_t lower : lower_full(cp)) put(lower);
    }
};

// Returns views into normalized, which must outlive them. Adjacent separators give no empty word,
// because a word is added only when it has at least one byte.
std::vector<std::string_view> split_words(std::string_view normalized) {
    std::vector<std::string_view> words;
    std::size_t start = 0, i = 0;
    while (i < normalized.size()) {
        std::size_t at = i;
        char32_t cp = next_utf8(normalized, i);
        if (!is_alphanumeric(cp)) {
            if (at > start) words.push_back(normalized.substr(start, at - start));
            start = i;
        }
    }
    if (normalized.size() > start) words.push_back(normalized.substr(start));
    return words;
}

// An empty needle is found in any text, so an empty query matches every song.
bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

}  // namespace

// The text must not point into out, because out is cleared before the text is read.
void normalize_for_search_into(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    Normalizer n{out};
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // Two-byte sequences of U+0400 to U+045F (D0 80 to D1 9F) take the Cyrillic fast path
        // without decoding through the general one.
        if ((b == 0xD0 || b == 0xD1) && i + 1 < text.size()) {
            auto c = static_cast<unsigned char>(text[i + 1]);
            // D0 with any continuation byte stays within U+0400 to U+043F, but D1 goes past U+045F
            // after 9F. D0 91 gives (0x10 << 6) | 0x11 = 0x411, "Б". A pair that fails the test
            // goes to the general decoder.
            if ((c & 0xC0) == 0x80 && (b == 0xD0 || c <= 0x9F)) {
                n.feed(static_cast<char32_t>(((b & 0x1F) << 6) | (c & 0x3F)));
                i += 2;
                continue;
            }
        }
        if (b < 0x80) {
            n.feed(b);
            ++i;
            continue;
        }
        n.feed(next_utf8(text, i));
    }
    // Normalizer never writes two spaces in a row, so removing one is enough.
    if (!out.empty() && out.back() == ' ') out.pop_back();
}

// A true result proves no match; it only means that the full comparison has to be made.
bool may_contain_normalized(std::string_view raw, std::string_view query) {
    if (query.empty()) return true;
    std::size_t at = 0;
    char32_t first = next_utf8(query, at);
    // Every text that normalises to something holding `first` holds one of these in its raw
    // form; no other character lowers to them (checked against the whole character table).
    std::string forms[4];
    // The letter "е" fills all four slots with "е", "Е", "ё" and "Ё", so another form for it would
    // need a larger array.
    std::size_t count = 0;
    auto add = [&](char32_t cp) { append_utf8(forms[count++], cp); };
    if (first >= 'a' && first <= 'z') {
        add(first);
        add(first - 32);
        if (first == 'k') add(0x212A);  // KELVIN SIGN
        if (first == 'i') add(0x130);   // capital I with dot above
    } else if (first >= '0' && first <= '9') {
        add(first);
    } else if (first >= 0x430 && first <= 0x44F) {
        add(first);
        add(first - 0x20);
        if (first == kYe) {
            add(kYo);
            add(0x401);
        }
    } else {
        // For any other first character the raw forms are not listed, so the text is let through
        // rather than wrongly ruled out.
        return true;
    }
    for (std::size_t k = 0; k < count; ++k)
        if (raw.find(forms[k]) != std::string_view::npos) return true;
    return false;
}

std::string normalize_for_search(std::string_view text) {
    std::string out;
    normalize_for_search_into(text, out);
    return out;
}

std::optional<std::string> fts_prefix_query(std::string_view normalized) {
    std::string query;
    for (auto word : split_words(normalized)) {
        std::string piece(trim_unicode(word));
        // A quote inside a term would close it early, so none may remain before the word is
        // wrapped.
        std::erase(piece, '"');
        if (piece.empty()) continue;
        if (!query.empty()) query += ' ';
        query += '"' + piece + "\"*";
    }
    if (query.empty()) return std::nullopt;
    return query;
}

SearchRequest SearchRequest::make(std::string_view query, const std::optional<std::string>& mode,
                                  const std::optional<std::string>& collections, std::optional<std::uint64_t> limit) {
    SearchRequest r;
    r.query = normalize_for_search(query);
    r.lyrics = mode && *mode == "lyrics";
    if (collections) {
        std::set<std::string> ids;
        std::string_view rest = *collections;
        while (true) {
            auto comma = rest.find(',');
            // Without a further comma, substr takes the whole remainder. Blank pieces are dropped:
            // "a, ,b" gives a and b.
            auto piece = trim_unicode(rest.substr(0, comma));
            if (!piece.empty()) ids.emplace(piece);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // A list with nothing but commas and spaces leaves the field unset, which wants reads as
        // every collection; an empty set would refuse them all.
        if (!ids.empty()) r.collections = std::move(ids);
    }
    std::uint64_t n = limit.value_or(kDefaultSearchLimit);
    // Clamps while still in 64 bits, before the narrowing cast: 0 becomes 1 and 500 becomes 200.
    r.limit = static_cast<std::size_t>(std::clamp<std::uint64_t>(n, 1, kMaxSearchLimit));
    return r;
}

bool SearchRequest::wants(std::string_view collection_id) const {
    return !collections || collections->count(std::string(collection_id)) > 0;
}

// Fields are normalised and searched one at a time, sharing one buffer, so a query cannot match
// across two parts. The cheaper title and number come first, and the first hit ends the search.
bool Song::matches(std::string_view query, bool include_lyrics) const {
    std::string buffer;
    normalize_for_search_into(title, buffer);
    if (contains(buffer, query)) return true;
    normalize_for_search_into(number, buffer);
    if (contains(buffer, query)) return true;
    if (!include_lyrics) return false;
    for (const auto& part : parts) {
        normalize_for_search_into(part.text, buffer);
        if (contains(buffer, query)) return true;
    }
    return false;
}

void rank_by_relevance(std::vector<Song>& songs, std::string_view query) {
    // The keys are computed once per song; the order is the same as comparing them afresh.
    struct Key {
        bool exact_number;
        bool prefix;
    };
    std::vector<Key> keys;
    keys.reserve(songs.size());
    for (const auto& song : songs) {
        auto number = normalize_for_search(song.number);
        auto title = normalize_for_search(song.title);
        keys.push_back({number == query, title.starts_with(query) || number.starts_with(query)});
    }
    std::vector<std::size_t> order(songs.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not songs, so that keys and songs stay aligned. For the query "12", number
    // "12" comes before "120", and both before a song that has 12 only inside its title.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a].exact_number != keys[b].exact_number) return keys[a].exact_number;
        if (keys[a].prefix != keys[b].prefix) return keys[a].prefix;
        return songs[a].title < songs[b].title;  // std::string compares bytes as unsigned char
    });
    std::vector<Song> sorted;
    sorted.reserve(songs.size());
    // The comparison reads the titles in songs, so they may be moved out only after sorting; order
    // holds each position once, so no song is moved twice.
    for (auto i : order) sorted.push_back(std::move(songs[i]));
    songs = std::move(sorted);
}

}  // namespace orvane::domain::songbook
