#pragma once
// The appearance feature's steps of the start-up and of the test reset.
#include <memory>

#include "host/composition/app_context.hpp"
#include "host/routes/test_reset.hpp"

namespace orvane::host::composition {

// The background library over the data directory's "backgrounds"; it reads its index once.
void build_appearance(AppContext& context);
// Right after the backgrounds: the font library over "fonts".
void build_fonts(AppContext& context);

// The built-in backgrounds only.
routes::ResetDeps::Step reset_backgrounds_step(std::shared_ptr<app::appearance::AppearanceService> backgrounds);
// Deletes every listed font, in list order, whatever each deletion gives.
routes::ResetDeps::Step reset_fonts_step(std::shared_ptr<app::appearance::FontService> fonts);

}  // namespace orvane::host::composition
