/*
 * Builds a song draft from submitted JSON, falling back field by field instead of failing. The
 * simple fields are read first, each on its own; the parts come last, and a bad one leaves its
 * reason in `parts_error` beside a draft that keeps its other fields. draft_from_json is the same
 * read with that reason dropped.
 */
#include "host/dto/song_draft.hpp"

#include <variant>

namespace orvane::host::dto {

using domain::songbook::SongDraft;
using domain::songbook::SongPart;
using http::Json;

namespace {

// The order carries meaning: it is the order of values in a part given as an array, the first four
// are required texts, and the fifth is optional.
constexpr const char* kPartKeys[5] = {"id", "type", "label", "text", "chordsText"};

std::string text_or_empty(const Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Keeps absent and empty apart: a key holding "" gives an empty string, not nullopt.
std::optional<std::string> text_or_none(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// One part, or the reason it is not one.
std::variant<SongPart, std::string> read_part(const Json& value, const std::string& where) {
    // Both forms of a part are reduced to these pointers into `value`, so the checks below are
    // written once. Unknown keys of an object are ignored.
    const Json* fields[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (value.is_object()) {
        for (int i = 0; i < 5; ++i)
            if (auto it = value.find(kPartKeys[i]); it != value.end()) fields[i] = &*it;
    } else if (value.is_array()) {
        // The array form has no optional tail: a part without chords must still hold null in fifth
        // place.
        if (value.size() != 5)
            return where + ": invalid length " + std::to_string(value.size()) + ", expected struct SongPart with 5 elements";
        for (std::size_t i = 0; i < 5; ++i) fields[i] = &value[i];
    } else {
        return where + ": invalid type, expected struct SongPart";
    }
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
        // Only the object form can get here with a field unset, as the array form has filled all
        // five.
        if (!fields[i]) return where + ": missing field `" + kPartKeys[i] + "`";
        if (!fields[i]->is_string()) return where + "." + kPartKeys[i] + ": invalid type, expected a string";
        texts[i] = fields[i]->get<std::string>();
    }
    std::optional<std::string> chords;
    if (fields[4] && !fields[4]->is_null()) {
        if (!fields[4]->is_string()) return where + ".chordsText: invalid type, expected a string";
        chords = fields[4]->get<std::string>();
    }
    return SongPart{std::move(texts[0]), std::move(texts[1]), std::move(texts[2]), std::move(texts[3]), std::move(chords)};
}

}  // namespace

SongDraftRead read_song_draft(const Json& value) {
    SongDraftRead read;
    if (!value.is_object()) return read;
    auto& d = read.draft;
    // A JSON number is kept as its text, so 12 and "12" both give "12"; other types leave the
    // field as it was.
    if (auto it = value.find("number"); it != value.end()) {
        if (it->is_string()) d.number = it->get<std::string>();
        else if (it->is_number()) d.number = it->dump();
    }
    d.title = text_or_empty(value, "title");
    d.category = text_or_empty(value, "category");
    d.key = text_or_empty(value, "key");
    d.id = text_or_none(value, "id");
    d.collection = text_or_none(value, "collection");
    d.default_flow = text_or_none(value, "defaultFlow");

    auto parts = value.find("parts");
    // Missing or null parts are not an error, so `parts_error` stays unset.
    if (parts == value.end() || parts->is_null()) return read;
    if (!parts->is_array()) {
        read.parts_error = "parts: invalid type, expected a sequence";
        return read;
    }
    // Collected apart from the draft, so a refusal at parts[3] does not leave the first three
    // behind in it.
    std::vector<SongPart> list;
    list.reserve(parts->size());
    for (std::size_t i = 0; i < parts->size(); ++i) {
        auto part = read_part((*parts)[i], "parts[" + std::to_string(i) + "]");
        if (auto* why = std::get_if<std::string>(&part)) {
            read.parts_error = std::move(*why);
            return read;
        }
        list.push_back(std::move(std::get<SongPart>(part)));
    }
    d.parts = std::move(list);
    return read;
}

SongDraft draft_from_json(const Json& value) { return read_song_draft(value).draft; }

}  // namespace orvane::host::dto
