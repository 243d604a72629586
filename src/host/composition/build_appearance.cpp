/*
 * Wires the appearance and font services to their file repositories and makes the steps that reset
 * them for tests. Both builders read data_dir from the context, so it has to be set before they
 * run, and each puts its finished service back into the context.
 */
#include "host/composition/build_appearance.hpp"

#include "infrastructure/appearance/freetype_font_names.hpp"
#include "infrastructure/appearance/fs_background_repository.hpp"
#include "infrastructure/appearance/fs_font_repository.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::host::composition {

void build_appearance(AppContext& context) {
    context.appearance = std::make_shared<app::appearance::AppearanceService>(
        std::make_shared<infra::appearance::FsBackgroundRepository>(context.data_dir),
        std::make_shared<infra::UuidGenerator>());
}

void build_fonts(AppContext& context) {
    context.fonts = std::make_shared<app::appearance::FontService>(
        std::make_shared<infra::appearance::FsFontRepository>(context.data_dir), std::make_shared<infra::UuidGenerator>(),
        std::make_shared<infra::appearance::FreetypeFontNames>());
}

routes::ResetDeps::Step reset_backgrounds_step(std::shared_ptr<app::appearance::AppearanceService> backgrounds) {
    return [backgrounds = std::move(backgrounds)] { backgrounds->reset(); };
}

routes::ResetDeps::Step reset_fonts_step(std::shared_ptr<app::appearance::FontService> fonts) {
    // The step shares ownership of the service and lists the fonts when it runs, not when it is
    // made, so fonts added in between are covered too.
    return [fonts = std::move(fonts)] {
        for (const auto& font : fonts->fonts()) {
            try {
                (void)fonts->remove(font.id);
            } catch (const std::exception&) {
                // One font that cannot be deleted does not keep the others.
            }
        }
    };
}

}  // namespace orvane::host::composition
