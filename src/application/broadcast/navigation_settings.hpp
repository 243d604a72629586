#pragma once
#include <cstdint>
#include <string>

#include "domain/broadcast/live_session.hpp"
#include "domain/broadcast/typography.hpp"

namespace orvane::app::broadcast {

// What slide building and stepping need of the session, with the defaults filled in.
struct NavigationSettings {
    std::string song_lines_mode = "two-lines";
    domain::broadcast::Typography typography;
    std::string primary_translation = "RST+";
    std::string secondary_translation = "WEB";
    double bible_min_font_percent = 70.0;
    std::uint32_t screen_width = 1920;
    std::uint32_t screen_height = 1080;
    bool dual_translation = false;

    static NavigationSettings from_session(const domain::broadcast::LiveSession& session);
    bool operator==(const NavigationSettings&) const = default;
};

}  // namespace orvane::app::broadcast
