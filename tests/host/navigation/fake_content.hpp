/*
 * Answers navigation lookups from public maps that a test fills and may edit at any time, and
 * builds the songs and slides the tests work with. A key that isn't in the maps gives nullopt or
 * an empty vector. Slides are made from JSON objects and can be parsed back, so tests can compare
 * single fields instead of whole strings.
 */
#pragma once
// Songs and Bible text held in memory for slide building and stepping, with slide helpers.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "domain/broadcast/slide.hpp"
#include "host/navigation/navigation_content.hpp"

namespace orvane::test {

class FakeContent final : public host::navigation::NavigationContent {
public:
    std::map<std::string, domain::songbook::Song> songs;  // by song id
    std::map<std::string, std::vector<app::broadcast::BibleBook>> books;  // by translation
    // Keyed by translation, book code and chapter number, in that order.
    std::map<std::tuple<std::string, std::string, std::uint32_t>, std::vector<app::broadcast::BibleVerse>> chapters;
    // One entry for each song() call, in call order.
    std::vector<std::optional<std::string>> collections_asked;

    std::optional<domain::songbook::Song> song(const std::optional<std::string>& collection_id,
                                               const std::string& song_id) override {
        // Recorded before the search, so lookups that find nothing are noted too. The collection
        // plays no part in finding the song.
        collections_asked.push_back(collection_id);
        auto it = songs.find(song_id);
        if (it == songs.end()) return std::nullopt;
        return it->second;
    }
    // The code must match exactly, case included, so "jhn" does not find "JHN".
    std::optional<app::broadcast::BibleBook> book(const std::string& translation, const std::string& code) override {
        auto it = books.find(translation);
        if (it == books.end()) return std::nullopt;
        for (const auto& b : it->second)
            if (b.code == code) return b;
        return std::nullopt;
    }
    std::vector<app::broadcast::BibleVerse> chapter(const std::string& translation, const std::string& book,
                                                    std::uint32_t chapter) override {
        auto it = chapters.find({translation, book, chapter});
        return it == chapters.end() ? std::vector<app::broadcast::BibleVerse>{} : it->second;
    }
};

inline domain::songbook::SongPart part(std::string id, std::string type, std::string text,
                                       std::optional<std::string> chords = std::nullopt) {
    // The id is copied, not moved, because the label after it is built from the same string: "v1"
    // gives "L-v1".
    return {id, std::move(type), "L-" + id, std::move(text), std::move(chords)};
}

inline domain::songbook::Song song_of(std::string id, std::vector<domain::songbook::SongPart> parts) {
    domain::songbook::Song s;
    s.id = std::move(id);
    s.collection_id = "hymns";
    s.number = "5";
    s.title = "Тропарь";
    s.parts = std::move(parts);
    return s;
}

// A slide from a JSON object literal, its id taken from the object.
inline domain::broadcast::Slide slide_of(const nlohmann::json& object) {
    // An object without an id gives a slide with an empty one.
    return {object.value("id", std::string()), object.dump()};
}

inline nlohmann::json payload(const domain::broadcast::Slide& slide) { return nlohmann::json::parse(slide.payload); }

}  // namespace orvane::test
