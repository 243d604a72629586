/*
 * Writes collections, songs and their parts as JSON objects, with the order of assignments as the
 * order of keys. A song nests its parts through song_part_json. Lists come out in the order given,
 * collections as one JSON tree and songs as text joined piece by piece.
 */
#include "host/dto/songbook_json.hpp"

namespace orvane::host::dto {

OrderedJson song_collection_json(const domain::songbook::Collection& c) {
    OrderedJson j;
    j["id"] = c.id;
    j["title"] = c.title;
    j["shortName"] = c.short_name;
    j["language"] = c.language;
    j["songsCount"] = c.songs_count;
    if (c.description) j["description"] = *c.description;
    j["fileName"] = c.file_name;
    return j;
}

OrderedJson song_part_json(const domain::songbook::SongPart& p) {
    OrderedJson j;
    j["id"] = p.id;
    j["type"] = p.part_type;
    j["label"] = p.label;
    j["text"] = p.text;
    if (p.chords_text) j["chordsText"] = *p.chords_text;
    return j;
}

OrderedJson song_item_json(const domain::songbook::Song& s) {
    OrderedJson j;
    j["id"] = s.id;
    j["collectionId"] = s.collection_id;
    j["collection"] = s.collection;
    j["number"] = s.number;
    j["title"] = s.title;
    j["category"] = s.category;
    j["key"] = s.key;
    if (s.default_flow) j["defaultFlow"] = *s.default_flow;
    // Made an array up front, so a song without parts sends [] and not null.
    OrderedJson parts = OrderedJson::array();
    for (const auto& p : s.parts) parts.push_back(song_part_json(p));
    j["parts"] = std::move(parts);
    return j;
}

OrderedJson song_collections_json(const std::vector<domain::songbook::Collection>& collections) {
    OrderedJson list = OrderedJson::array();
    for (const auto& c : collections) list.push_back(song_collection_json(c));
    return list;
}

std::string song_items_json_text(const std::vector<domain::songbook::Song>& songs) {
    std::string text = "[";
    for (const auto& s : songs) {
        // A size above 1 means a song already follows the bracket, so a comma is due; no songs at
        // all gives "[]".
        if (text.size() > 1) text += ',';
        // The song's tree is a temporary, freed before the next one is built. Invalid UTF-8 in a
        // lyric is replaced, so it does not make the dump throw.
        text += song_item_json(s).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    }
    text += ']';
    return text;
}

}  // namespace orvane::host::dto
