/*
 * Supplies fixed demonstration books and verses, and pairs the verses of two translations by verse
 * number. The functions share no state and can be called in any order.
 */
#include "domain/scripture/builtin.hpp"

#include <map>

namespace orvane::domain::scripture {

std::vector<Book> fallback_books() {
    return {
        {"GEN", "Бытие", "Быт", 50, false},
        {"PSA", "Псалтирь", "Пс", 150, false},
        {"JHN", "Евангелие от Иоанна", "Ин", 21, true},
    };
}

std::vector<Verse> fallback_verses(std::string_view book_code, std::uint32_t chapter) {
    if (book_code != "JHN" || chapter != 3) return {};
    return {{"JHN", "Ибо так возлюбил Бог мир, что отдал Сына Своего Единородного...", 3, 16}};
}

std::vector<DualVerse> fallback_dual_verses(std::string_view book_code, std::uint32_t chapter) {
    return {{std::string(book_code), "Ибо так возлюбил Бог мир...", kEnglishDemoText, chapter, 16}};
}

Verse builtin_search_answer() { return {"PSA", "Господь — Пастырь мой; я ни в чем не буду нуждаться.", 22, 1}; }

std::vector<DualVerse> merge_dual(const std::vector<Verse>& primary, const std::vector<Verse>& secondary,
                                  std::string_view secondary_code) {
    // The views point into the texts of `secondary`, which outlives this map, so a text is copied
    // only when it is paired.
    std::map<std::uint32_t, std::string_view> second;
    for (const auto& v : secondary) second.insert_or_assign(v.verse, v.text);
    // try_emplace leaves a verse 16 that the translation already has. With primary verses 15 to 17
    // and a "KJV" list holding only 15, the second texts are its own 15, the demo text and an
    // empty string.
    if (secondary_code == kEnglishDemoTranslation) second.try_emplace(16, kEnglishDemoText);
    std::vector<DualVerse> out;
    out.reserve(primary.size());
    for (const auto& v : primary) {
        auto it = second.find(v.verse);
        out.push_back({v.book_code, v.text, it == second.end() ? std::string() : std::string(it->second), v.chapter,
                       v.verse});
    }
    return out;
}

}  // namespace orvane::domain::scripture
