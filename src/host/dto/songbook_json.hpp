#pragma once
// How collections, songs and song parts travel to clients: keys in their declared order, an
// optional key left out when absent (never null).
#include <vector>

#include "domain/songbook/collection.hpp"
#include "domain/songbook/song.hpp"
#include "host/dto/slide_json.hpp"

namespace orvane::host::dto {

OrderedJson song_collection_json(const domain::songbook::Collection& collection);
OrderedJson song_item_json(const domain::songbook::Song& song);
OrderedJson song_part_json(const domain::songbook::SongPart& part);

OrderedJson song_collections_json(const std::vector<domain::songbook::Collection>& collections);
// The array as compact JSON text, written one song at a time: a whole collection with its parts
// never stands in memory as one JSON tree.
std::string song_items_json_text(const std::vector<domain::songbook::Song>& songs);

}  // namespace orvane::host::dto
