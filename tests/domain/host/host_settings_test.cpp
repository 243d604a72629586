/*
 * Checks how stored host settings take effect, how a patch changes them and how they convert to
 * and from the server configuration. Settings keep their texts raw, and the
 * effective_song_lines_mode() and registry_url() accessors clean them on reading. A patch is the
 * exception, since apply() stores the song lines mode already normalised.
 */
#include "domain/host/host_settings.hpp"

#include <gtest/gtest.h>

namespace orvane::domain::host {
namespace {

TEST(HostSettings, SongLinesModeIsFullOnlyForTheWordFull) {
    struct Case {
        const char* text;
        const char* mode;
    };
    // Trimming also removes the no-break space, written here as the bytes C2 A0. That literal is
    // split because the f of "full" is a hex digit and would join the escape.
    const std::vector<Case> cases = {
        {"full", "full"},       {"  FULL  ", "full"},     {"Full\t\n", "full"}, {"\xC2\xA0" "full", "full"},
        {"two-lines", "two-lines"}, {"", "two-lines"},    {"fully", "two-lines"}, {"f u l l", "two-lines"},
        {"ＦＵＬＬ", "two-lines"},  // only ASCII letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalise_song_lines_mode(c.text), c.mode) << '"' << c.text << '"';
        HostSettings stored;
        stored.song_lines_mode = c.text;  // a file may hold any text; it takes effect normalised
        EXPECT_EQ(stored.effective_song_lines_mode(), c.mode) << '"' << c.text << '"';
    }
}

TEST(HostSettings, RegistryUrlIsTheTrimmedSettingOrTheBuiltInAddress) {
    struct Case {
        const char* setting;
        std::string url;
    };
    // A blank setting selects the built-in address; other text is only trimmed, and http is
    // accepted as well as https.
    const std::vector<Case> cases = {
        {"", std::string(kBuiltInRegistryUrl)},
        {" \t ", std::string(kBuiltInRegistryUrl)},
        {"  https://mirror.example/r.json\n", "https://mirror.example/r.json"},
        {"http://10.0.0.5/x.json", "http://10.0.0.5/x.json"},
    };
    for (const auto& c : cases) {
        HostSettings s;
        s.bible_registry_url = c.setting;
        EXPECT_EQ(s.registry_url(), c.url) << '"' << c.setting << '"';
    }
    EXPECT_TRUE(kBuiltInRegistryUrl.starts_with("https://"));
    EXPECT_TRUE(kBuiltInRegistryUrl.ends_with("/extra.registry.json"));
}

TEST(HostSettings, ApplyReplacesGivenTextsVerbatimAndNormalisesOnlyTheSongLinesMode) {
    HostSettings s{"/music", "/takes", "dark", "1920x1080", "", "two-lines"};
    // Values follow the field order of HostSettings. nullopt keeps "/takes", whereas "" is a given
    // value and replaces "dark" with an empty text.
    s.apply(SettingsPatch{" /other ", std::nullopt, "", " 1280x720", " https://r/ ", " Full "});
    EXPECT_EQ(s, (HostSettings{" /other ", "/takes", "", " 1280x720", " https://r/ ", "full"}));

    s.apply(SettingsPatch{});
    EXPECT_EQ(s, (HostSettings{" /other ", "/takes", "", " 1280x720", " https://r/ ", "full"}));

    // The fields not named here stay empty and change nothing, and an unknown word falls back to
    // "two-lines".
    s.apply(SettingsPatch{.song_lines_mode = "anything"});
    EXPECT_EQ(s.song_lines_mode, "two-lines");
}

TEST(HostSettings, ConfigConversionCarriesTheSixTextsAndTheGivenApprovalRule) {
    // "odd" is no valid song lines mode; it must survive both conversions unchanged, which shows
    // that they do not normalise.
    ServerConfig config{"/a", "/r", "light", "800x600", "https://r", "odd", true};
    HostSettings settings = settings_from_config(config);
    EXPECT_EQ(settings, (HostSettings{"/a", "/r", "light", "800x600", "https://r", "odd"}));
    // HostSettings has no approval field, so the caller must pass the rule in or it would be lost
    // on the way back.
    EXPECT_EQ(config_from_settings(settings, true), config);
    EXPECT_FALSE(config_from_settings(settings, false).require_approval);
    // The defaults agree with those of the file.
    EXPECT_EQ(settings_from_config(ServerConfig{}), HostSettings{});
}

}  // namespace
}  // namespace orvane::domain::host
