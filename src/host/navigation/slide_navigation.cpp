/*
 * Puts stepping and slide building behind the application's navigation port. Verse and song
 * requests make a query from the settings, load it through the shared content port and build
 * slides from the result; when the load finds nothing, the answer is absent and not an empty list.
 * `song_part_of` goes the other way and reads back keys that the song slides carry. The content
 * pointer is dereferenced without a check, so the object must be constructed with a non-null one.
 */
#include "host/navigation/slide_navigation.hpp"

#include "host/dto/slide_content.hpp"
#include "host/navigation/slide_builders.hpp"
#include "host/navigation/step.hpp"

namespace orvane::host::navigation {

using domain::broadcast::Slide;
using dto::Json;

std::optional<Slide> AppNavigation::step(const Slide& anchor, const std::vector<app::broadcast::PlanSlide>& plan,
                                         const app::broadcast::NavigationSettings& settings,
                                         domain::broadcast::Direction direction) {
    // The qualifier is needed: inside the class a bare `step` finds this member, which hides the
    // free function.
    return navigation::step(anchor, plan, settings, direction, *content_);
}

std::optional<std::vector<Slide>> AppNavigation::verse_slides(const app::broadcast::NavigationSettings& settings,
                                                              const domain::broadcast::VerseRef& target,
                                                              const std::optional<domain::RawJson>& background) {
    auto loaded = load_verse_slides(*content_, show_query(settings, target.book_code, target.chapter, target.verse));
    if (!loaded) return std::nullopt;
    const Json bg = read_background(background);
    std::vector<Slide> out;
    for (std::size_t i = 0; i < loaded->chunks.size(); ++i) out.push_back(loaded->slide(i, bg));
    return out;
}

std::optional<std::vector<Slide>> AppNavigation::song_slides(const app::broadcast::NavigationSettings& settings,
                                                             const domain::broadcast::SongRef& target,
                                                             const std::optional<std::string>& last_part_id,
                                                             const std::optional<domain::RawJson>& background) {
    auto loaded = load_song_slides(
        *content_, song_query(settings, target.collection_id, target.song_id, target.part_id, last_part_id));
    if (!loaded) return std::nullopt;
    const Json bg = read_background(background);
    if (!target.part_id) return loaded->all_slides(bg);
    // The load has already refused a song without this part, so the loop finds it; if two parts
    // share the id, the first is used.
    const auto& parts = loaded->song.parts;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].id == *target.part_id) return loaded->part_slides(i, bg);
    return std::nullopt;
}

std::optional<app::broadcast::SongPartRef> AppNavigation::song_part_of(const Slide& slide) {
    auto content = dto::SlideContent::from(slide);
    // Gives pointers into `content`, so they hold only within this call; the returned reference
    // takes its own strings. The type is tested first because `get_ref` throws on a mismatch.
    auto text = [&](const char* key) -> const std::string* {
        auto it = content.extra.find(key);
        return it != content.extra.end() && it->second.is_string() ? &it->second.get_ref<const std::string&>() : nullptr;
    };
    const std::string* type = text("type");
    const std::string* song = text("songId");
    const std::string* part = text("partId");
    if (!type || *type != "songs" || !song || !part) return std::nullopt;
    const std::string* part_type = text("partType");
    // A missing "partType" does not reject the slide; it just counts as not a chorus.
    return app::broadcast::SongPartRef{*song, *part, part_type && *part_type == "chorus"};
}

Slide AppNavigation::text_slide(const app::broadcast::TextSlide& text, const std::optional<domain::RawJson>& background) {
    Json object = Json::object();
    object["background"] = read_background(background);
    object["id"] = text.id;
    // An empty subtitle is treated like an absent one and the key is left out, whereas
    // "background" is written even when it is null.
    if (text.subtitle && !text.subtitle->empty()) object["reference"] = *text.subtitle;
    object["text"] = text.text;
    object["title"] = text.title.empty() ? std::string(kDefaultTextSlideTitle) : text.title;
    object["translationCode"] = "TXT";
    object["type"] = "text";
    return Slide{text.id, dto::raw_of(object)};
}

}  // namespace orvane::host::navigation
