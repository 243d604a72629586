#pragma once
// Builds, recognises and steps through slides for the live service, reading songs and Bible
// text anew through its content port on every call.
#include <memory>

#include "application/broadcast/ports.hpp"
#include "host/navigation/navigation_content.hpp"

namespace orvane::host::navigation {

class AppNavigation final : public app::broadcast::SlideNavigation {
public:
    explicit AppNavigation(std::shared_ptr<NavigationContent> content) : content_(std::move(content)) {}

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

private:
    std::shared_ptr<NavigationContent> content_;
};

// Finds no song and no verse: for tests that need only free-text slides and plan stepping.
class NoNavigationContent final : public NavigationContent {
public:
    std::optional<domain::songbook::Song> song(const std::optional<std::string>&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<BibleBook> book(const std::string&, const std::string&) override { return std::nullopt; }
    std::vector<BibleVerse> chapter(const std::string&, const std::string&, std::uint32_t) override { return {}; }
};

// The title a free-text slide gets when it is given none.
inline constexpr const char* kDefaultTextSlideTitle = "Цитата / Объявление";

}  // namespace orvane::host::navigation
