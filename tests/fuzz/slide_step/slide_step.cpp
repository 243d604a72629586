// One anchor slide, as any client may have put it on air, stepped NEXT and PREV over a small
// plan, a song with a chorus and a chapter with a long verse. Stepping must never crash, and
// whatever it gives must be a slide whose payload is JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/navigation/fake_content.hpp"
#include "host/navigation/step.hpp"
#include "infrastructure/json/json_text.hpp"

namespace {

using namespace orvane;

struct World {
    test::FakeContent content;
    std::vector<app::broadcast::PlanSlide> plan;
    app::broadcast::NavigationSettings settings;

    World() {
        content.songs["s"] = test::song_of("s", {test::part("v1", "verse", "a\nb\nc", std::string("C\n\nG")),
                                                 test::part("c", "chorus", "d\ne\nf\ng\nh"),
                                                 test::part("v2", "verse", "i")});
        std::string text;
        for (int i = 0; i < 80; ++i) text += "слово, ";
        content.chapters[{"RST+", "JHN", 3}] = {{1, "a"}, {2, text}, {4294967295u, "last"}};
        plan = {{"p::0", {"x", R"({"id":"x"})"}}, {"p::1", {"y", "[1]"}}, {"q", {"z", "{bad"}}};
        settings.screen_width = 320;
        settings.screen_height = 240;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    const domain::broadcast::Slide anchor{"anchor", payload};
    for (auto direction : {domain::broadcast::Direction::Next, domain::broadcast::Direction::Prev}) {
        for (bool two_line : {true, false}) {
            world.settings.song_lines_mode = two_line ? "two-lines" : "whole";
            auto out = host::navigation::step(anchor, world.plan, world.settings, direction, world.content);
            if (out && out->payload != "{bad" && !infra::json::parse(out->payload)) std::abort();
        }
    }
    return 0;
}
