#pragma once
// Builds and recognises slides for the live service. Free-text slides and song-part recognition
// are complete; songs, verses and stepping need the songbook, scripture and plans, and until
// those are wired in they find nothing.
#include "application/broadcast/ports.hpp"

namespace orvane::host::navigation {

class AppNavigation final : public app::broadcast::SlideNavigation {
public:
    std::optional<domain::broadcast::Slide> step(const domain::broadcast::Slide& anchor,
                                                 const std::vector<app::broadcast::PlanSlide>& plan,
                                                 const app::broadcast::NavigationSettings& settings,
                                                 domain::broadcast::Direction direction) override;
    std::optional<std::vector<domain::broadcast::Slide>> verse_slides(
        const app::broadcast::NavigationSettings& settings, const domain::broadcast::VerseRef& target,
        const std::optional<domain::RawJson>& background) override;
    std::optional<std::vector<domain::broadcast::Slide>> song_slides(
        const app::broadcast::NavigationSettings& settings, const domain::broadcast::SongRef& target,
        const std::optional<std::string>& last_part_id, const std::optional<domain::RawJson>& background) override;
    std::optional<app::broadcast::SongPartRef> song_part_of(const domain::broadcast::Slide& slide) override;
    domain::broadcast::Slide text_slide(const app::broadcast::TextSlide& text,
                                        const std::optional<domain::RawJson>& background) override;
};

// The title a free-text slide gets when it is given none.
inline constexpr const char* kDefaultTextSlideTitle = "Цитата / Объявление";

}  // namespace orvane::host::navigation
