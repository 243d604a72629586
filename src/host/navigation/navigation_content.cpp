/*
 * Answers navigation lookups from the songbook service and the Bible text, turning a failed song
 * or book lookup into an absent value. Nothing is cached here, so each call asks the sources
 * again.
 */
#include "host/navigation/navigation_content.hpp"

#include "domain/shared/text.hpp"

namespace orvane::host::navigation {

std::optional<domain::songbook::Song> ContextNavigationContent::song(const std::optional<std::string>& collection_id,
                                                                     const std::string& song_id) {
    if (collection_id) {
        auto found = songbook_->song(*collection_id, song_id);
        if (found) return std::move(found.value());
    }
    // Reached without a collection id as well as after a failed lookup, so the song returned may
    // belong to a different collection than the one named.
    return songbook_->find_song(song_id);
}

std::optional<BibleBook> ContextNavigationContent::book(const std::string& translation, const std::string& book_code) {
    auto books = bible_->books(translation);
    if (!books) return std::nullopt;
    // Lowered once outside the loop; "gen" and "GEN" then name the same book.
    const auto wanted = domain::ascii_lower(book_code);
    for (auto& b : *books)
        if (domain::ascii_lower(b.code) == wanted) return std::move(b);
    return std::nullopt;
}

std::vector<BibleVerse> ContextNavigationContent::chapter(const std::string& translation,
                                                          const std::string& book_code, std::uint32_t chapter) {
    return bible_->chapter_verses_strict(translation, book_code, chapter);
}

}  // namespace orvane::host::navigation
