/*
 * Turns songs and verses read through the content port into slides whose payload is a JSON object.
 * The loaders do the lookups and return a SongSlides or VerseSlides holding what the slides need,
 * so building them afterwards reads no content. Keys written here, such as the part id, the verse
 * and the sub-slide index and total, are read back from the anchor when stepping, so renaming one
 * also breaks NEXT and PREV. Both `slide` methods clamp the index, so a position taken from an
 * earlier, longer split still gives a slide.
 */
#include "host/navigation/slide_builders.hpp"

#include <algorithm>

#include "domain/broadcast/layout.hpp"
#include "domain/shared/text.hpp"

namespace orvane::host::navigation {

using domain::broadcast::Slide;
using dto::Json;

namespace {

// Only the end is cut: leading spaces place the chords over the text.
std::string_view trim_end(std::string_view s) {
    // The pointer difference needs the trimmed view to point into `s`. With two leading spaces and
    // three bytes of chords it is 2 + 3, so the first five bytes are kept.
    auto trimmed = domain::trim_unicode(s);
    if (trimmed.empty()) return {};
    return s.substr(0, static_cast<std::size_t>(trimmed.data() - s.data()) + trimmed.size());
}

// The chords over one two-line sub-slide: the chord lines at the line positions of its text
// lines. Absent when the chords text has no line at any of those positions.
std::optional<std::string> chords_at(std::string_view text, std::string_view chords, std::size_t sub) {
    std::vector<std::size_t> positions;  // of the non-blank text lines, which the pairs are made of
    const auto text_lines = domain::broadcast::split_lines(text);
    for (std::size_t i = 0; i < text_lines.size(); ++i)
        if (!domain::is_blank(text_lines[i])) positions.push_back(i);
    const auto chord_lines = domain::broadcast::split_lines(chords);
    std::vector<std::string_view> picked;
    bool any = false;
    for (std::size_t k = sub * 2; k < positions.size() && k < sub * 2 + 2; ++k) {
        // Positions ascend, so once one lies past the chord lines, the later ones do too.
        if (positions[k] >= chord_lines.size()) break;
        any = true;
        picked.push_back(trim_end(chord_lines[positions[k]]));
    }
    // A chord line that exists but is blank still counts, so the result can be an empty string.
    // The caller then writes empty chords and does not fall back to the first pair.
    if (!any) return std::nullopt;
    while (!picked.empty() && picked.back().empty()) picked.pop_back();
    std::string out;
    // A blank first line stays as a bare line break, so chords that belong to the second text line
    // remain on the second row.
    for (std::size_t i = 0; i < picked.size(); ++i) {
        if (i) out += '\n';
        out += picked[i];
    }
    return out;
}

}  // namespace

Json read_background(const std::optional<domain::RawJson>& background) {
    return background ? dto::value_of(*background) : Json(nullptr);
}

std::vector<std::string> SongSlides::pairs(std::size_t part) const {
    if (part >= song.parts.size()) return {};
    if (two_line) return domain::broadcast::split_line_pairs(song.parts[part].text);
    return {song.parts[part].text};
}

std::size_t SongSlides::sub_count(std::size_t part) const { return pairs(part).size(); }

Slide SongSlides::slide(std::size_t part_index, std::size_t sub, const Json& background, bool is_end) const {
    const auto& part = song.parts.at(part_index);
    const auto texts = pairs(part_index);
    // Text that yields no pairs still makes one slide, from the raw part text; without the lower
    // bound of 1, `total - 1` would wrap.
    const std::size_t total = std::max<std::size_t>(texts.size(), 1);
    sub = std::min(sub, total - 1);
    const std::string text = texts.empty() ? part.text : texts[sub];
    std::string suffix, counter;
    // Index 1 of 3 gives the id suffix "-sub-1" and the counter " (2/3)". A part with one slide
    // gets neither, so its id is the same in both line modes.
    if (total > 1) {
        suffix = "-sub-" + std::to_string(sub);
        counter = " (" + std::to_string(sub + 1) + "/" + std::to_string(total) + ")";
    }
    const std::string id = "song-" + song.id + "-" + part.id + suffix;
    Json o = Json::object();
    o["background"] = background;
    if (part.chords_text && !domain::is_blank(*part.chords_text)) {
        if (total <= 1) {
            o["chordsText"] = *part.chords_text;
        } else if (auto own = chords_at(part.text, *part.chords_text, sub)) {
            o["chordsText"] = *own;
        } else {
            // Reached when the chords run out before this sub-slide: four text lines with two
            // chord lines leave sub-slide 1 without any, so it repeats the first chord pair.
            // `front()` needs a non-empty list, so the blank check above has to stay.
            o["chordsText"] = domain::broadcast::split_line_pairs(*part.chords_text).front();
        }
    }
    o["collectionId"] = song.collection_id;
    o["id"] = id;
    o["isSongEnd"] = is_end;
    // Written on choruses alone. It records which part the chorus was shown after, and
    // `next_part_index` uses it to go on behind that part.
    if (part.part_type == "chorus" && last_non_chorus_part_id) o["lastNonChorusPartId"] = *last_non_chorus_part_id;
    o["partId"] = part.id;
    o["partLabel"] = part.label;
    o["partType"] = part.part_type;
    o["reference"] = "№ " + song.number + " — " + part.label + counter;
    o["songId"] = song.id;
    // This is the clamped index, so it stays below "subTotal" and stepping from this slide starts
    // at the text really shown.
    o["subIndex"] = sub;
    o["subTotal"] = total;
    o["text"] = text;
    o["title"] = song.title;
    o["translationCode"] = "PV";
    o["type"] = "songs";
    return Slide{id, dto::raw_of(o)};
}

// Marks the song's end on just the final sub-slide of the last part. An index past the parts
// throws, because `slide` reads the part with `at()`.
std::vector<Slide> SongSlides::part_slides(std::size_t part, const Json& background) const {
    const std::size_t n = std::max<std::size_t>(sub_count(part), 1);
    const bool last_part = part + 1 == song.parts.size();
    std::vector<Slide> out;
    for (std::size_t sub = 0; sub < n; ++sub) out.push_back(slide(part, sub, background, last_part && sub + 1 >= n));
    return out;
}

std::vector<Slide> SongSlides::all_slides(const Json& background) const {
    std::vector<Slide> out;
    for (std::size_t p = 0; p < song.parts.size(); ++p) {
        auto slides = part_slides(p, background);
        out.insert(out.end(), std::make_move_iterator(slides.begin()), std::make_move_iterator(slides.end()));
    }
    return out;
}

Slide VerseSlides::slide(std::size_t chunk, const Json& background) const {
    const std::size_t total = std::max<std::size_t>(chunks.size(), 1);
    const std::size_t i = std::min(chunk, total - 1);
    std::string suffix, counter;
    if (chunks.size() > 1) {
        suffix = "-sub-" + std::to_string(i);
        counter = " (" + std::to_string(i + 1) + "/" + std::to_string(chunks.size()) + ")";
    }
    const auto& q = query;
    // Gives a reference such as "Name 3:16 (2/3) [A / B]". The second code comes from the query,
    // so it is shown even when that translation has no such verse.
    const std::string translations = q.secondary_translation
                                         ? " [" + q.translation + " / " + *q.secondary_translation + "]"
                                         : " [" + q.translation + "]";
    const std::string place = std::to_string(q.chapter) + ":" + std::to_string(q.verse);
    const std::string id = "bible-" + q.book_code + "-" + std::to_string(q.chapter) + "-" + std::to_string(q.verse) +
                           suffix;
    // Must outlive `c`, which may refer to it until the return. Being const like `chunks[i]`, it
    // lets the choice below bind a reference without copying a chunk.
    const domain::broadcast::VerseChunk empty;
    const auto& c = chunks.empty() ? empty : chunks[i];
    Json o = Json::object();
    o["background"] = background;
    o["bookCode"] = q.book_code;
    o["chapter"] = q.chapter;
    o["id"] = id;
    o["reference"] = book_short_name + " " + place + counter + translations;
    if (c.secondary_text && !c.secondary_text->empty()) o["secondaryText"] = *c.secondary_text;
    // Stepping prefers this code to the settings, so the second translation stays on from verse to
    // verse even after dual mode is switched off.
    if (q.secondary_translation) o["secondaryTranslationCode"] = *q.secondary_translation;
    o["subIndex"] = i;
    o["subTotal"] = total;
    o["text"] = c.text;
    o["title"] = book_name + " " + place;
    o["translationCode"] = q.translation;
    o["type"] = "bible";
    o["verse"] = q.verse;
    return Slide{id, dto::raw_of(o)};
}

SongQuery song_query(const app::broadcast::NavigationSettings& settings, std::optional<std::string> collection_id,
                     std::string song_id, std::optional<std::string> part_id,
                     std::optional<std::string> last_non_chorus_part_id) {
    // Filled by position, so the order must follow the fields of SongQuery: the song id goes first
    // here, although the collection id comes first among the parameters.
    return {std::move(song_id), std::move(collection_id), std::move(part_id), std::move(last_non_chorus_part_id),
            settings.song_lines_mode == "two-lines"};
}

VerseQuery show_query(const app::broadcast::NavigationSettings& settings, std::string book_code, std::uint32_t chapter,
                      std::uint32_t verse) {
    VerseQuery q;
    q.book_code = std::move(book_code);
    q.translation = settings.primary_translation;
    q.typography = settings.typography;
    // With dual mode off this stays absent, and `load_verse_slides` then reads one chapter, not
    // two.
    if (settings.dual_translation) q.secondary_translation = settings.secondary_translation;
    q.min_font_percent = settings.bible_min_font_percent;
    q.screen_width = settings.screen_width;
    q.screen_height = settings.screen_height;
    q.chapter = chapter;
    q.verse = verse;
    return q;
}

std::optional<SongSlides> load_song_slides(NavigationContent& content, const SongQuery& query) {
    auto song = content.song(query.collection_id, query.song_id);
    if (!song || song->parts.empty()) return std::nullopt;
    if (query.part_id && std::none_of(song->parts.begin(), song->parts.end(),
                                      [&](const auto& p) { return p.id == *query.part_id; }))
        return std::nullopt;
    // The last non-chorus part id is passed on without being looked up in the song;
    // `next_part_index` falls back to plain order when no part has it.
    return SongSlides{std::move(*song), query.last_non_chorus_part_id, query.two_line};
}

std::optional<VerseSlides> load_verse_slides(NavigationContent& content, const VerseQuery& query) {
    // Returns a pointer into the vector it is given, so that vector must be a named local that
    // lives as long as the pointer is used.
    auto find = [&](const std::vector<BibleVerse>& verses) -> const BibleVerse* {
        auto it = std::find_if(verses.begin(), verses.end(), [&](const auto& v) { return v.verse == query.verse; });
        return it == verses.end() ? nullptr : &*it;
    };
    const auto verses = content.chapter(query.translation, query.book_code, query.chapter);
    const BibleVerse* verse = find(verses);
    if (!verse) return std::nullopt;
    std::optional<std::string> second;
    if (query.secondary_translation) {
        const auto others = content.chapter(*query.secondary_translation, query.book_code, query.chapter);
        // The text is copied out because `others` ends with this block. A verse missing from the
        // second translation is no failure: the slide is built without that text.
        if (const BibleVerse* other = find(others)) second = other->text;
    }
    VerseSlides out;
    out.query = query;
    out.chunks = domain::broadcast::split_verse_chunks_adaptive(verse->text, second, query.screen_width,
                                                                query.min_font_percent, query.screen_height,
                                                                query.typography);
    if (auto book = content.book(query.translation, query.book_code)) {
        out.book_name = std::move(book->name);
        out.book_short_name = std::move(book->short_name);
    } else {
        // Without a book entry the code serves as both names, so titles and references are still
        // filled.
        out.book_name = out.book_short_name = query.book_code;
    }
    return out;
}

}  // namespace orvane::host::navigation
