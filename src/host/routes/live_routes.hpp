#pragma once
// The HTTP face of the live presentation: GET /api/v1/live, POST /api/v1/control/live and the
// lower-third overlay page.
#include <memory>
#include <string>
#include <string_view>

#include "application/broadcast/broadcast_service.hpp"
#include "application/broadcast/ports.hpp"
#include "host/dto/live_state.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct LiveRouteDeps {
    std::shared_ptr<app::broadcast::BroadcastService> live;
    std::shared_ptr<const app::broadcast::BoardGate> board;
    // Shared with the publisher, so that a command's answer reuses the text its STATE_UPDATE
    // was made of; a fresh one when none is given.
    std::shared_ptr<dto::LiveStateTexts> live_texts = nullptr;
};

http::Router live_router(LiveRouteDeps deps);

// The fixed, empty overlay page with a transparent background.
std::string_view lower_third_page();

// 500 {"error": "blocking_task_failed", "message": text}: a service call that threw.
http::HttpResponse blocking_task_failed(const std::string& message);

// Unicode lower case of UTF-8 text, as action names are compared.
std::string unicode_lower(std::string_view text);

}  // namespace orvane::host::routes
