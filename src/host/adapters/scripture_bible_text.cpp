/*
 * Passes book and verse reads to the scripture service and moves the results, in the same order,
 * into the broadcast side's own types.
 */
#include "host/adapters/scripture_bible_text.hpp"

namespace orvane::host::adapters {

std::optional<std::vector<app::broadcast::BibleBook>> ScriptureBibleText::books(const std::string& translation) {
    auto found = scripture_->books(translation);
    // Nothing from the service stays nothing, distinct from an empty list of books.
    if (!found) return std::nullopt;
    std::vector<app::broadcast::BibleBook> books;
    books.reserve(found->size());
    for (auto& book : *found) books.push_back({std::move(book.code), std::move(book.name), std::move(book.short_name)});
    return books;
}

std::vector<app::broadcast::BibleVerse> ScriptureBibleText::chapter_verses_strict(const std::string& translation,
                                                                                  const std::string& book_code,
                                                                                  std::uint32_t chapter) {
    std::vector<app::broadcast::BibleVerse> verses;
    // The loop keeps the returned list alive until it ends, which lets the texts be moved out.
    for (auto& verse : scripture_->chapter_verses_strict(translation, book_code, chapter))
        verses.push_back({verse.verse, std::move(verse.text)});
    return verses;
}

}  // namespace orvane::host::adapters
