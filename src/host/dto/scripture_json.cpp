/*
 * Builds the JSON objects for translations, books and verses, one function per record, with the
 * order of assignments fixing the order of keys. The two verse forms share one helper.
 */
#include "host/dto/scripture_json.hpp"

namespace orvane::host::dto {

OrderedJson bible_translation_json(const domain::scripture::Translation& t) {
    OrderedJson out = OrderedJson::object();
    out["code"] = t.code;
    out["name"] = t.name;
    out["language"] = t.language;
    out["shortName"] = t.short_name;
    out["hasApocrypha"] = t.has_apocrypha;
    // A constant, not a field of the record: whatever translation reaches this function is
    // reported as installed.
    out["isInstalled"] = true;
    out["filePath"] = t.file_path;
    return out;
}

OrderedJson bible_book_json(const domain::scripture::Book& b) {
    OrderedJson out = OrderedJson::object();
    out["bookCode"] = b.code;
    out["name"] = b.name;
    out["shortName"] = b.short_name;
    // There is no third value: a book not flagged as new testament goes out as "OT".
    out["testament"] = b.new_testament ? "NT" : "OT";
    out["chaptersCount"] = b.chapters_count;
    return out;
}

namespace {

// Keeps the first four keys alike in both verse forms; the dual form appends "secondaryText" after
// them.
OrderedJson verse_keys(const std::string& book_code, std::uint32_t chapter, std::uint32_t verse,
                       const std::string& text) {
    OrderedJson out = OrderedJson::object();
    out["bookCode"] = book_code;
    out["chapter"] = chapter;
    out["verse"] = verse;
    out["text"] = text;
    return out;
}

}  // namespace

OrderedJson bible_verse_json(const domain::scripture::Verse& v) {
    return verse_keys(v.book_code, v.chapter, v.verse, v.text);
}

OrderedJson bible_dual_verse_json(const domain::scripture::DualVerse& v) {
    auto out = verse_keys(v.book_code, v.chapter, v.verse, v.text);
    out["secondaryText"] = v.secondary_text;
    return out;
}

}  // namespace orvane::host::dto
