#pragma once
// POST /api/v1/text/slides: builds a free-text slide without changing what is on air.
#include <memory>

#include "application/broadcast/broadcast_service.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct TextSlidesDeps {
    std::shared_ptr<app::broadcast::BroadcastService> live;
};

http::HttpResponse post_text_slides(const TextSlidesDeps& deps, http::HttpRequest& request);
http::Router text_slides_router(TextSlidesDeps deps);

}  // namespace orvane::host::routes
