/*
 * Checks the translation of socket JSON into broadcast values. live_command() takes a name and the
 * whole message and gives a command or none, live_update() turns a state object into a set of
 * optional changes, and typography_from_config() picks a text style out of an appearance
 * configuration. The two readers differ in strictness: a command lacking a required field is
 * dropped whole, while an update leaves out just the field that does not fit.
 */
#include "host/adapters/live_wire.hpp"

#include <gtest/gtest.h>

namespace orvane::host::adapters {
namespace {

using domain::broadcast::DisplayMode;
using domain::broadcast::LiveCommand;
using domain::broadcast::SlidePatch;

// Passes the whole message, not its payload, because finding the payload is part of what is
// tested.
std::optional<LiveCommand> command(const char* name, const char* message) {
    return live_command(name, Json::parse(message));
}

// The command's case as a copy; none when there is no command or it is another case.
template <typename T>
std::optional<T> as(const std::optional<LiveCommand>& c) {
    // Folding "no command" and "another case" into one empty result lets a single ASSERT_TRUE
    // check both.
    if (!c) return std::nullopt;
    if (auto* v = std::get_if<T>(&c->value)) return *v;
    return std::nullopt;
}

TEST(LiveWire, CommandsThatDoNotFitGiveNone) {
    // Names are case-sensitive, and fields count only inside payload. A slide that is null or does
    // not read is refused and not taken as a SHOW without a slide. A chapter must be a whole
    // non-negative number, so even 3.0 fails; 4294967299 is 2^32 + 3 and would turn into chapter 3
    // if cut to 32 bits.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"show", "{}"},
        {"Hide", "{}"},
        {"SHOW", R"({"payload":{"slide":null}})"},
        {"SHOW", R"({"payload":{"slide":{"title":1}}})"},
        {"SHOW_SONG", R"({"payload":{"songId":"s"}})"},
        {"SHOW_SONG", R"({"songId":"s","partId":"p"})"},
        {"SHOW_TEXT", R"({"payload":{"title":"t"}})"},
        {"SHOW_TEXT", R"({"payload":null})"},
        {"SHOW_VERSE", R"({"payload":{"book":"JHN","chapter":"3","verse":16}})"},
        {"SHOW_VERSE", R"({"payload":{"book":"JHN","chapter":3.0,"verse":16}})"},
        {"SHOW_VERSE", R"({"payload":{"book":"JHN","chapter":-3,"verse":16}})"},
        // Beyond 32 bits: refused rather than cut to another chapter or verse.
        {"SHOW_VERSE", R"({"payload":{"book":"JHN","chapter":4294967299,"verse":16}})"},
        {"SHOW_VERSE", R"({"payload":{"book":"JHN","chapter":3,"verse":4294967296}})"},
        {"UNKNOWN", "{}"},
    };
    for (const auto& [name, message] : cases) EXPECT_FALSE(command(name, message)) << name << " " << message;
}

TEST(LiveWire, PlainCommandsIgnoreThePayload) {
    // SHOW has two meanings: without a slide key it resumes, with or without a payload.
    EXPECT_TRUE(as<LiveCommand::Resume>(command("SHOW", "{}")));
    EXPECT_TRUE(as<LiveCommand::Resume>(command("SHOW", R"({"payload":{"other":1}})")));
    EXPECT_TRUE(as<LiveCommand::Hide>(command("HIDE", R"({"payload":5})")));
    EXPECT_TRUE(as<LiveCommand::Clear>(command("CLEAR", "{}")));
    EXPECT_TRUE(as<LiveCommand::Blackout>(command("BLACKOUT", "{}")));
    EXPECT_TRUE(as<LiveCommand::BlackoutToggle>(command("BLACKOUT_TOGGLE", "{}")));
    EXPECT_TRUE(as<LiveCommand::ClearTextToggle>(command("CLEAR_TEXT_TOGGLE", "{}")));
    auto prev = as<LiveCommand::Step>(command("PREV", "{}"));
    ASSERT_TRUE(prev);
    EXPECT_EQ(prev->direction, domain::broadcast::Direction::Prev);
    EXPECT_EQ(as<LiveCommand::Step>(command("NEXT", "{}"))->direction, domain::broadcast::Direction::Next);
}

// The two texts differ on purpose. The slide's payload has the defaults filled in and named keys
// first, while the history text holds only what was sent, with its keys sorted.
TEST(LiveWire, ShowCarriesTheNormalisedSlideAndTheSentTextForHistory) {
    auto c = command("SHOW", R"({"payload":{"slide":{"title":"T","id":"a","x":{"b":1,"a":2}}}})");
    auto show = as<LiveCommand::Show>(c);
    ASSERT_TRUE(show);
    EXPECT_EQ(show->slide.id, "a");
    EXPECT_EQ(show->slide.payload,
              R"({"id":"a","title":"T","text":"","background":{"type":"color","value":"#000000"},"meta":null,"x":{"a":2,"b":1}})");
    EXPECT_EQ(show->history, std::optional<std::string>(R"({"id":"a","title":"T","x":{"a":2,"b":1}})"));
}

TEST(LiveWire, PayloadsOfTheBuildingCommands) {
    struct SubIndex {
        const char* value;
        std::uint64_t expected;
    };
    // Unlike a chapter, a sub-index that is missing, negative or fractional does not refuse the
    // command but reads as 0. Each fragment brings its own leading comma, so the empty one leaves
    // valid JSON.
    for (auto [value, expected] : std::vector<SubIndex>{{"", 0}, {R"(,"subIndex":-1)", 0}, {R"(,"subIndex":1.5)", 0},
                                                        {R"(,"subIndex":7)", 7}}) {
        // The joined string is a temporary that lives until the end of this full expression, so
        // the pointer stays valid during the call.
        auto c = command("SHOW_SONG", (std::string(R"({"payload":{"songId":"s","partId":"p")") + value + "}}").c_str());
        ASSERT_TRUE(as<LiveCommand::ShowSong>(c)) << value;
        EXPECT_EQ(as<LiveCommand::ShowSong>(c)->sub_index, expected) << value;
    }

    auto song = as<LiveCommand::ShowSong>(
        command("SHOW_SONG", R"({"payload":{"collectionId":"c","songId":"s","partId":"p","live":true,"background":{}}})"));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->target, (domain::broadcast::SongRef{"c", "s", "p"}));
    EXPECT_TRUE(song->live);
    // An empty background object is still a background and is kept as text; only null, as below,
    // counts as absent.
    EXPECT_EQ(song->background, std::optional<std::string>("{}"));
    // The text "yes" for live is not a boolean, yet the command still goes through.
    EXPECT_FALSE(as<LiveCommand::ShowSong>(
                     command("SHOW_SONG", R"({"payload":{"songId":"s","partId":"p","background":null,"live":"yes"}})"))
                     ->background);

    // Only text is required: a missing title becomes empty and a missing live flag means false.
    auto text = as<LiveCommand::ShowText>(command("SHOW_TEXT", R"({"payload":{"text":"x","subtitle":"s"}})"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->title, "");
    EXPECT_EQ(text->subtitle, std::optional<std::string>("s"));
    EXPECT_FALSE(text->live);

    // 4294967295 is the largest value that fits in 32 bits and must pass; one more is refused
    // above. The book code is kept in lower case as sent.
    auto verse =
        as<LiveCommand::ShowVerse>(command("SHOW_VERSE", R"({"payload":{"book":"jhn","chapter":3,"verse":4294967295}})"));
    ASSERT_TRUE(verse);
    EXPECT_EQ(verse->target, (domain::broadcast::VerseRef{"jhn", 3, 4294967295u}));
}

TEST(LiveWire, StateUpdateSlidePatches) {
    struct Case {
        const char* state;
        SlidePatch::Kind current;
        SlidePatch::Kind preview;
    };
    using K = SlidePatch::Kind;
    // When both keys are present currentSlide wins over slide, even when it is null and so clears.
    // A slide that cannot be read changes nothing, so only an explicit null clears.
    const std::vector<Case> cases = {
        {"{}", K::Keep, K::Keep},
        {R"({"currentSlide":null,"slide":{"id":"a"}})", K::Clear, K::Keep},
        {R"({"slide":{"id":"a"}})", K::Set, K::Keep},
        {R"({"currentSlide":{"id":"b"},"slide":null})", K::Set, K::Keep},
        {R"({"previewSlide":{"title":5}})", K::Keep, K::Keep},
        {R"({"previewSlide":"text"})", K::Keep, K::Keep},
        {R"({"previewSlide":null})", K::Keep, K::Clear},
    };
    for (const auto& c : cases) {
        auto u = live_update(Json::parse(c.state));
        EXPECT_EQ(u.current_slide.kind, c.current) << c.state;
        EXPECT_EQ(u.preview_slide.kind, c.preview) << c.state;
        EXPECT_FALSE(u.go_live);
    }
    EXPECT_EQ(live_update(Json::parse(R"({"currentSlide":{"id":"b"}})")).current_slide.slide.id, "b");
    // A state that is not an object is taken as one without changes.
    EXPECT_EQ(live_update(Json::array()).current_slide.kind, K::Keep);
}

TEST(LiveWire, StateUpdateOptions) {
    // Each field is judged alone: "no" is not a boolean and is left out, while isLive beside it
    // still applies.
    auto u = live_update(Json::parse(R"({
        "isLive": true, "isBlackout": "no", "primaryTranslation": "", "bibleMinFontPercent": 10,
        "selectedBackground": {"z": 1, "a": 2}, "appearanceConfig": null, "slideTextColor": 5,
        "mode": "BLACKOUT", "backgroundDim": 4294967296})"));
    EXPECT_EQ(u.is_live, std::optional(true));
    EXPECT_FALSE(u.is_blackout);
    // An empty string is a value to set, not an absent one.
    EXPECT_EQ(u.primary_translation, std::optional<std::string>(""));
    // The sent 10 is raised to the lower limit of 30, not dropped.
    EXPECT_EQ(u.bible_min_font_percent, std::optional(30.0));
    EXPECT_EQ(u.selected_background, std::optional<std::string>(R"({"a":2,"z":1})"));
    EXPECT_FALSE(u.appearance_config);
    EXPECT_FALSE(u.slide_text_color);
    // Mode names are read in capitals too, though the state is written with lower-case ones; an
    // unknown name, as below, leaves the mode unset.
    EXPECT_EQ(u.mode, std::optional(DisplayMode::Blackout));
    EXPECT_FALSE(u.background_dim);  // beyond 32 bits: left as it was, not wrapped to 0

    EXPECT_FALSE(live_update(Json::parse(R"({"mode":"dark"})")).mode);
    EXPECT_EQ(live_update(Json::parse(R"({"backgroundDim":40})")).background_dim, std::optional<std::uint32_t>(40));
}

TEST(LiveWire, CalibrationAndReferenceScreen) {
    struct Case {
        const char* state;
        std::optional<domain::broadcast::BibleCalibration> calibration;
        std::optional<domain::broadcast::ReferenceScreen> screen;
    };
    // A calibration needs its active flag; the percent may be missing and is then 100, and 10 is
    // raised to 30. A reference screen needs both sides, each within 32 bits, or it is dropped
    // whole.
    const std::vector<Case> cases = {
        {R"({"bibleCalibration":{"percent":50}})", std::nullopt, std::nullopt},
        {R"({"bibleCalibration":{"active":true}})", domain::broadcast::BibleCalibration{true, 100}, std::nullopt},
        {R"({"bibleCalibration":{"active":false,"percent":10}})", domain::broadcast::BibleCalibration{false, 30},
         std::nullopt},
        {R"({"referenceScreen":{"width":1280}})", std::nullopt, std::nullopt},
        {R"({"referenceScreen":{"width":1280,"height":720}})", std::nullopt, domain::broadcast::ReferenceScreen{1280, 720}},
        {R"({"referenceScreen":{"width":4294967296,"height":720}})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto u = live_update(Json::parse(c.state));
        EXPECT_EQ(u.bible_calibration, c.calibration) << c.state;
        EXPECT_EQ(u.reference_screen, c.screen) << c.state;
    }
}

TEST(LiveWire, TypographyFromTheAppearanceConfiguration) {
    const char* per_module = R"({"mode":"per-module","modules":{"bible":{"typography":{"sizePercent":80}}},
                                 "global":{"typography":{"bold":false,"fontFamily":"   "}}})";
    auto config = Json::parse(per_module);
    // The bible entry is used by itself and not merged with the global one, so bold is true here
    // although the global settings turn it off.
    auto bible = typography_from_config(config, "bible");
    ASSERT_TRUE(bible);
    EXPECT_EQ(bible->size_percent, 80.0);
    EXPECT_TRUE(bible->bold);

    auto songs = typography_from_config(config, "songs");  // no module entry: the global settings
    ASSERT_TRUE(songs);
    EXPECT_FALSE(songs->bold);
    // A family made only of spaces counts as none and gives way to Oswald.
    EXPECT_EQ(songs->font_family, "Oswald");

    // Without a module entry or global settings there is no style at all, which differs from an
    // empty global object: that one yields the default Typography.
    EXPECT_FALSE(typography_from_config(Json::parse(R"({"mode":"per-module"})"), "text"));
    EXPECT_EQ(typography_from_config(Json::parse(R"({"global":{}})"), "text"), domain::broadcast::Typography{});

    // The type of the slide in the same update chooses the module, here bible with 80 percent.
    auto u = live_update(Json::parse(std::string(R"({"slide":{"id":"a","type":"bible"},"appearanceConfig":)") +
                                     per_module + "}"));
    ASSERT_TRUE(u.typography);
    EXPECT_EQ(u.typography->size_percent, 80.0);
    // An appearance configuration without any slide key sets no typography, as there is no slide
    // to choose it for.
    EXPECT_FALSE(live_update(Json::parse(R"({"appearanceConfig":{"global":{}}})")).typography);
    // A null currentSlide still counts as the key being present, so the global settings apply.
    auto null_slide = live_update(Json::parse(R"({"currentSlide":null,"appearanceConfig":{"global":{"typography":{"uppercase":true}}}})"));
    ASSERT_TRUE(null_slide.typography);
    EXPECT_TRUE(null_slide.typography->uppercase);
}

}  // namespace
}  // namespace orvane::host::adapters
