#include "host/navigation/slide_navigation.hpp"

#include "host/dto/slide_content.hpp"

namespace orvane::host::navigation {

using domain::broadcast::Slide;
using dto::Json;

std::optional<Slide> AppNavigation::step(const Slide&, const std::vector<app::broadcast::PlanSlide>&,
                                         const app::broadcast::NavigationSettings&, domain::broadcast::Direction) {
    return std::nullopt;
}

std::optional<std::vector<Slide>> AppNavigation::verse_slides(const app::broadcast::NavigationSettings&,
                                                              const domain::broadcast::VerseRef&,
                                                              const std::optional<domain::RawJson>&) {
    return std::nullopt;
}

std::optional<std::vector<Slide>> AppNavigation::song_slides(const app::broadcast::NavigationSettings&,
                                                             const domain::broadcast::SongRef&,
                                                             const std::optional<std::string>&,
                                                             const std::optional<domain::RawJson>&) {
    return std::nullopt;
}

std::optional<app::broadcast::SongPartRef> AppNavigation::song_part_of(const Slide& slide) {
    auto content = dto::SlideContent::from(slide);
    auto text = [&](const char* key) -> const std::string* {
        auto it = content.extra.find(key);
        return it != content.extra.end() && it->second.is_string() ? &it->second.get_ref<const std::string&>() : nullptr;
    };
    const std::string* type = text("type");
    const std::string* song = text("songId");
    const std::string* part = text("partId");
    if (!type || *type != "songs" || !song || !part) return std::nullopt;
    const std::string* part_type = text("partType");
    return app::broadcast::SongPartRef{*song, *part, part_type && *part_type == "chorus"};
}

Slide AppNavigation::text_slide(const app::broadcast::TextSlide& text, const std::optional<domain::RawJson>& background) {
    Json object = Json::object();
    object["background"] = background ? dto::value_of(*background) : Json(nullptr);
    object["id"] = text.id;
    if (text.subtitle && !text.subtitle->empty()) object["reference"] = *text.subtitle;
    object["text"] = text.text;
    object["title"] = text.title.empty() ? std::string(kDefaultTextSlideTitle) : text.title;
    object["translationCode"] = "TXT";
    object["type"] = "text";
    return Slide{text.id, dto::raw_of(object)};
}

}  // namespace orvane::host::navigation
