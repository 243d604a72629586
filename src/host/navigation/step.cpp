/*
 * Finds the slide before or after an anchor. `step` tries the anchor's plan key first, then its
 * song or verse keys, and for other types its id in the plan. Song and verse steps work out a
 * target position, load the content anew and build the slide, carrying over the anchor's
 * background; a plan step returns the entry's slide with its own. The slide returned carries the
 * keys the next step will read, so the position travels in the slides themselves.
 */
#include "host/navigation/step.hpp"

#include <cstdint>
#include <limits>

#include "host/dto/slide_content.hpp"
#include "host/navigation/slide_builders.hpp"

namespace orvane::host::navigation {

using app::broadcast::PlanSlide;
using domain::broadcast::Direction;
using domain::broadcast::Slide;
using dto::Json;

namespace {

// The anchor's keys in the forms stepping accepts; any other form counts as missing.
struct Anchor {
    dto::SlideContent content;

    const Json* key(const char* name) const {
        auto it = content.extra.find(name);
        return it == content.extra.end() ? nullptr : &it->second;
    }
    std::optional<std::string> text(const char* name) const {
        const Json* v = key(name);
        if (!v || !v->is_string()) return std::nullopt;
        return v->get<std::string>();
    }
    std::optional<std::uint64_t> whole(const char* name) const {
        const Json* v = key(name);
        // A parsed 3 is accepted, while -1 and 3.0 are held as other number types and count as
        // missing.
        if (!v || !v->is_number_unsigned()) return std::nullopt;
        return v->get<std::uint64_t>();
    }
    // A number that does not fit 32 bits counts as missing, so no verse arithmetic wraps.
    std::optional<std::uint32_t> whole32(const char* name) const {
        auto v = whole(name);
        if (!v || *v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        return static_cast<std::uint32_t>(*v);
    }
};

std::optional<Slide> plan_step(const std::vector<PlanSlide>& plan, std::size_t i, Direction direction) {
    std::size_t target;
    if (direction == Direction::Prev) {
        if (i == 0) return std::nullopt;
        target = i - 1;
    } else {
        // Written as `i + 1` because `plan.size() - 1` would wrap on an empty plan.
        if (i + 1 >= plan.size()) return std::nullopt;
        target = i + 1;
    }
    const auto& entry = plan[target];
    Json value = dto::value_of(entry.slide.payload);
    if (!value.is_object()) return entry.slide;
    // Replaces any key already in the payload, so the next step finds this very entry even when
    // two entries share a slide id. A payload that is not an object has no place for the key and
    // is returned unchanged.
    value["planItemId"] = entry.key;
    return Slide{entry.slide.id, dto::raw_of(value)};
}

bool is_chorus(const domain::songbook::SongPart& part) { return part.part_type == "chorus"; }

std::optional<std::size_t> part_with_id(const std::vector<domain::songbook::SongPart>& parts, const std::string& id) {
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].id == id) return i;
    return std::nullopt;
}

// NEXT uses up the part's sub-slides before it moves to another part; PREV mirrors this and enters
// the earlier part at its last sub-slide. `chosen_last` is what a chorus slide will remember as
// the part it was shown after.
std::optional<Slide> song_step(const Anchor& anchor, const app::broadcast::NavigationSettings& settings,
                               Direction direction, NavigationContent& content, const Json& background) {
    const auto song_id = anchor.text("songId");
    if (!song_id) return std::nullopt;
    // An anchor already cut into two or more sub-slides keeps two-line stepping after the setting
    // changes, since its index has meaning only within that cut.
    const bool two_line = settings.song_lines_mode == "two-lines" || anchor.whole("subTotal").value_or(0) >= 2;
    const auto last = anchor.text("lastNonChorusPartId");
    auto loaded = load_song_slides(content, {*song_id, anchor.text("collectionId"), std::nullopt, std::nullopt, two_line});
    if (!loaded) return std::nullopt;
    const auto& parts = loaded->song.parts;

    // The part is sought by id, then by label, and otherwise taken to be the first. The query
    // above names no part, so a part id that is gone from the song does not fail the load.
    std::size_t current = 0;
    if (auto id = anchor.text("partId"); id && part_with_id(parts, *id)) {
        current = *part_with_id(parts, *id);
    } else if (auto label = anchor.text("partLabel")) {
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].label == *label) {
                current = i;
                break;
            }
    }
    const std::uint64_t sub = anchor.whole("subIndex").value_or(0);
    auto count = [&](std::size_t p) -> std::uint64_t { return loaded->sub_count(p); };

    std::size_t part = current;
    std::uint64_t target_sub = 0;
    std::optional<std::string> chosen_last;
    bool is_end = false;
    if (direction == Direction::Next) {
        const auto next = next_part_index(parts, current, last);
        // The first comparison is not redundant: with the largest 64-bit `sub`, `sub + 1` wraps to
        // 0 and would pass the second test alone.
        if (two_line && sub < count(current) && sub + 1 < count(current)) {
            target_sub = sub + 1;
            chosen_last = last;
            is_end = !next && target_sub + 1 >= count(current);
        } else if (next) {
            part = *next;
            // Coming from a verse, the chorus remembers that verse; going from chorus to chorus,
            // the earlier value is handed on.
            if (is_chorus(parts[part])) chosen_last = is_chorus(parts[current]) ? last : parts[current].id;
            // A target part with several sub-slides is not yet the end; the flag is set later,
            // when NEXT reaches its last one.
            is_end = !next_part_index(parts, part, chosen_last) && (!two_line || count(part) < 2);
        } else {
            return std::nullopt;
        }
    } else {
        if (two_line && sub > 0) {
            // A sub-slide index past the part's end steps back to the part's last sub-slide.
            target_sub = sub - 1;
            chosen_last = last;
            // With two sub-slides and `sub` 5, the target 4 is clamped to 1 by `slide`, which is
            // the last one and may be the end. With `sub` 1 the target is 0 and more text follows.
            is_end = !next_part_index(parts, current, last) && sub >= count(current);
        } else {
            // Undoes the jump to a chorus shown out of order: with the chorus at 1 and the
            // remembered part at 3, PREV returns to 3 and not to 0.
            std::optional<std::size_t> j = last ? part_with_id(parts, *last) : std::nullopt;
            if (is_chorus(parts[current]) && j && *j > current) {
                part = *j;
            } else {
                if (current == 0) return std::nullopt;
                part = current - 1;
            }
            // If the part has no pairs, this wraps to the largest value, and `slide` brings it
            // back to the part's one slide.
            target_sub = two_line ? count(part) - 1 : 0;
            if (is_chorus(parts[part]) && last) chosen_last = last;
        }
    }
    SongSlides built{loaded->song, chosen_last, two_line};
    // Saturates where `size_t` is narrower than 64 bits; a bare cast could turn a huge index into
    // a small, wrong one.
    auto index = static_cast<std::size_t>(std::min<std::uint64_t>(target_sub, std::numeric_limits<std::size_t>::max()));
    return built.slide(part, index, background, is_end);
}

std::optional<Slide> verse_step(const Anchor& anchor, const app::broadcast::NavigationSettings& settings,
                                Direction direction, NavigationContent& content, const Json& background) {
    const auto book = anchor.text("bookCode");
    const auto chapter = anchor.whole32("chapter");
    const auto verse = anchor.whole32("verse");
    if (!book || !chapter || !verse) return std::nullopt;
    const std::uint64_t sub = anchor.whole("subIndex").value_or(0);
    const std::uint64_t total = anchor.whole("subTotal").value_or(1);
    // The anchor's own second translation wins; the settings are asked only when it has none.
    std::optional<std::string> second = anchor.text("secondaryTranslationCode");
    if (!second && settings.dual_translation) second = settings.secondary_translation;

    std::uint32_t target_verse = *verse;
    std::uint64_t chunk = 0;
    bool last_chunk = false;
    if (direction == Direction::Prev) {
        if (total >= 2 && sub > 0) {
            chunk = sub - 1;
        } else if (*verse >= 2) {
            target_verse = *verse - 1;
            // The earlier verse's chunk count is unknown until it is loaded, so a flag stands for
            // its last chunk.
            last_chunk = true;
        } else {
            return std::nullopt;
        }
    } else if (total < 2 || sub >= total - 1) {
        // Guards the addition below. The end of the chapter needs no test here: a verse number
        // past it is not found by the load, so the step is absent and does not enter the next
        // chapter.
        if (*verse == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        target_verse = *verse + 1;
    } else {
        // With a total of 3, `sub` 1 leads to chunk 2, while `sub` 2 has already gone to the next
        // verse above.
        chunk = sub + 1;
    }

    VerseQuery query;
    query.book_code = *book;
    // The translation comes from the anchor, not from the primary one in the settings, so changing
    // that setting does not switch the text in mid-passage.
    query.translation = anchor.text("translationCode").value_or("RST+");
    query.typography = settings.typography;
    query.secondary_translation = second;
    query.min_font_percent = settings.bible_min_font_percent;
    query.screen_width = settings.screen_width;
    query.screen_height = settings.screen_height;
    query.chapter = *chapter;
    query.verse = target_verse;
    auto loaded = load_verse_slides(content, query);
    if (!loaded) return std::nullopt;
    // Chunks are cut anew with the current settings, so the count may differ from the anchor's.
    const std::size_t chunks = loaded->chunks.size();
    // If the target was chunk 3 and the new cut gives two chunks, index 1 is shown. `chunks - 1`
    // relies on the chunk list never being empty.
    const std::size_t index = last_chunk ? chunks - 1 : static_cast<std::size_t>(std::min<std::uint64_t>(chunk, chunks - 1));
    return loaded->slide(index, background);
}

}  // namespace

Json inherited_background(const domain::RawJson& payload) {
    Json value = dto::value_of(payload);
    if (value.is_object()) {
        auto it = value.find("background");
        if (it != value.end()) return *it;
    }
    return nullptr;
}

std::optional<std::size_t> next_part_index(const std::vector<domain::songbook::SongPart>& parts, std::size_t current,
                                           const std::optional<std::string>& last_non_chorus_part_id) {
    if (current >= parts.size()) return std::nullopt;
    if (is_chorus(parts[current]) && last_non_chorus_part_id) {
        // Take V1, C, V2, V3 with C shown after V2: index 2 lies past 1, so the search starts at 3
        // and gives V3. With C shown after V1, index 0 does not, and plain order gives V2.
        if (auto j = part_with_id(parts, *last_non_chorus_part_id); j && *j > current) {
            for (std::size_t k = *j + 1; k < parts.size(); ++k)
                if (!is_chorus(parts[k])) return k;
            // Going on to `current + 1` here would replay parts already shown, so the song ends.
            return std::nullopt;
        }
    }
    if (current + 1 < parts.size()) return current + 1;
    return std::nullopt;
}

std::optional<Slide> step(const Slide& anchor_slide, const std::vector<PlanSlide>& plan,
                          const app::broadcast::NavigationSettings& settings, Direction direction,
                          NavigationContent& content) {
    const Anchor anchor{dto::SlideContent::from(anchor_slide)};
    // Tried before the type, so a song or verse opened from the plan moves to the neighbouring
    // entry and not within its song or chapter. A key that matches no entry falls through to the
    // checks below.
    if (auto key = anchor.text("planItemId"); key && !plan.empty()) {
        for (std::size_t i = 0; i < plan.size(); ++i)
            if (plan[i].key == *key) return plan_step(plan, i, direction);
    }
    const auto type = anchor.text("type");
    const Json background = inherited_background(anchor_slide.payload);
    // The answer is final even when absent: a song or verse at its end is not looked up in the
    // plan by id.
    if (type == "songs") return song_step(anchor, settings, direction, content, background);
    if (type == "bible") return verse_step(anchor, settings, direction, content, background);
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].slide.id == anchor.content.id) return plan_step(plan, i, direction);
    return std::nullopt;
}

}  // namespace orvane::host::navigation
