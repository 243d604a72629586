#pragma once
// The demonstration content the scripture reads answer with where no module gives anything,
// the defaults of absent request values, and the pairing of two translations' verses.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/scripture/book.hpp"
#include "domain/scripture/verse.hpp"

namespace orvane::domain::scripture {

inline constexpr const char* kDefaultPrimary = "RST+";
inline constexpr const char* kDefaultSecondary = "WEB";
inline constexpr const char* kDefaultBook = "JHN";
inline constexpr std::uint32_t kDefaultChapter = 1;
// Read in place of a book code that names no book in the dual reading: John.
inline constexpr std::uint32_t kDefaultBookNumber = 500;
// The search word that answers the built-in Psalm verse without reading any module.
inline constexpr std::string_view kBuiltinSearchWord = "Пастырь";
// The second translation whose missing verse 16 the built-in English text stands in for.
inline constexpr std::string_view kEnglishDemoTranslation = "KJV";
inline constexpr const char* kEnglishDemoText = "For God so loved the world...";

// Genesis, Psalms and John, for a translation whose module gives no books.
std::vector<Book> fallback_books();
// John 3:16 in Russian for exactly "JHN" chapter 3; otherwise nothing.
std::vector<Verse> fallback_verses(std::string_view book_code, std::uint32_t chapter);
// One verse 16 of the asked book and chapter in Russian and English.
std::vector<DualVerse> fallback_dual_verses(std::string_view book_code, std::uint32_t chapter);
// The answer to a search containing the built-in word: Psalm 22:1.
Verse builtin_search_answer();

// The primary verses in their order, each with the secondary text of the same verse number
// (the later one when a number repeats; empty when there is none). A second translation coded
// exactly "KJV" without a verse 16 gets the English demo text there.
std::vector<DualVerse> merge_dual(const std::vector<Verse>& primary, const std::vector<Verse>& secondary,
                                  std::string_view secondary_code);

}  // namespace orvane::domain::scripture
