// After a restart, verse chunks are fitted with the typography of the stored appearance
// configuration, as the screens draw them, though the live state file keeps no typography.
#include <gtest/gtest.h>

#include "application/broadcast/broadcast_fakes.hpp"
#include "host/adapters/live_wire.hpp"
#include "host/adapters/restored_live_state.hpp"
#include "host/navigation/fake_content.hpp"
#include "host/navigation/slide_navigation.hpp"
#include "infrastructure/broadcast/memory_broadcast_storage.hpp"
#include "infrastructure/broadcast/storage_live_state_repository.hpp"

namespace orvane::host {
namespace {

using nlohmann::json;

// Stands for a machine whose program can be restarted: the stored files and the content live here
// and are shared with each service start() builds, so dropping a service loses only what it held
// in memory.
struct Restartable {
    std::shared_ptr<test::MemoryBroadcastStorage> files = std::make_shared<test::MemoryBroadcastStorage>();
    std::shared_ptr<test::FakeContent> content = std::make_shared<test::FakeContent>();

    Restartable() {
        std::string text;
        // The verse must be long enough to be split, and to split differently at double size; 120
        // words do that.
        for (int i = 0; i < 120; ++i) text += "слово ";
        content->chapters[{"RST+", "JHN", 3}] = {{16, text}};
    }
    // A live service as the composition builds it, over the stored file.
    std::unique_ptr<app::broadcast::BroadcastService> start() {
        // This rig is new in each call, so its fakes carry nothing over; only the ports replaced
        // below reach across a restart.
        test::BroadcastRig rig;
        auto ports = rig.ports();
        ports.live_state = std::make_shared<adapters::TypographyRestoringLiveState>(
            std::make_shared<infra::broadcast::StorageLiveStateRepository>(files));
        ports.navigation = std::make_shared<navigation::AppNavigation>(content);
        return std::make_unique<app::broadcast::BroadcastService>(ports, 200);
    }
    // Larger type leaves room for less text on a slide, so the number of slides reveals which
    // typography the service used.
    std::size_t chunks(app::broadcast::BroadcastService& live) {
        return live.verse_slides({"JHN", 3, 16}, std::nullopt).value().size();
    }
};

TEST(RestartTypography, ChunkCountSurvivesARestart) {
    Restartable server;
    std::size_t by_default = 0, styled = 0;
    {
        // The inner scope destroys the first service before the second is built.
        auto live = server.start();
        by_default = server.chunks(*live);
        // A screen sends its appearance: bible slides in double size.
        const json state = {
            {"currentSlide", {{"id", "bible-JHN-3-16"}, {"type", "bible"}, {"text", "x"}}},
            {"appearanceConfig",
             {{"mode", "per-module"},
              {"global", {{"typography", {{"sizePercent", 100}}}}},
              {"modules", {{"bible", {{"typography", {{"sizePercent", 200}, {"fontFamily", "Arial"}}}}}}}}}};
        // Going through live_update() takes the same path as a screen's message: the bible slide
        // picks the 200 percent entry over the global 100.
        live->update_live(adapters::live_update(state));
        styled = server.chunks(*live);
        // With equal counts the comparison after the restart would pass even if nothing were
        // restored.
        ASSERT_GT(styled, by_default) << "the style must matter for this test";
    }
    EXPECT_FALSE(json::parse(server.files->live_state_text()).contains("typography")) << "the file keeps none";
    auto restarted = server.start();
    EXPECT_EQ(server.chunks(*restarted), styled);
    EXPECT_EQ(restarted->live().typography->font_family, "Arial");
}

TEST(RestartTypography, WithoutAConfigurationOrASlideTheDefaultStays) {
    // The three states lack, in turn, a configuration, a slide and a usable configuration object.
    for (const json& state : {json{{"currentSlide", {{"id", "a"}, {"type", "bible"}}}},
                              json{{"appearanceConfig", {{"global", {{"typography", {{"sizePercent", 200}}}}}}}},
                              json{{"currentSlide", {{"id", "a"}}}, {"appearanceConfig", "not an object"}}}) {
        Restartable server;
        // The temporary service is gone at the end of this statement, so the next one can know the
        // state only from the stored files.
        server.start()->update_live(adapters::live_update(state));
        auto restarted = server.start();
        EXPECT_FALSE(restarted->live().typography) << state.dump();
    }
}

}  // namespace
}  // namespace orvane::host
