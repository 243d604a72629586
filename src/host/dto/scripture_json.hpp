#pragma once
// How translations, books, verses and dual verses travel to clients: keys in their declared
// order. Each record moves the domain record's fields unchanged.
#include <vector>

#include "domain/scripture/book.hpp"
#include "domain/scripture/translation.hpp"
#include "domain/scripture/verse.hpp"
#include "host/dto/slide_json.hpp"

namespace orvane::host::dto {

// An installed translation: "isInstalled" true and "filePath" always sent.
OrderedJson bible_translation_json(const domain::scripture::Translation& translation);
OrderedJson bible_book_json(const domain::scripture::Book& book);
OrderedJson bible_verse_json(const domain::scripture::Verse& verse);
OrderedJson bible_dual_verse_json(const domain::scripture::DualVerse& verse);

// One array of records, in the given order.
template <class T>
OrderedJson json_array(const std::vector<T>& items, OrderedJson (*record)(const T&)) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : items) out.push_back(record(item));
    return out;
}

}  // namespace orvane::host::dto
