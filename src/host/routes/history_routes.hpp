#pragma once
// GET, POST and DELETE /api/v1/history: read, add to and empty the history of shown slides.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "application/broadcast/broadcast_service.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct HistoryDeps {
    std::shared_ptr<app::broadcast::BroadcastService> live;
};

http::Router history_router(HistoryDeps deps);

// The "limit" of the history query (50 when absent), or the plain-text reason it is refused.
std::variant<std::uint64_t, std::string> history_limit(std::string_view query);

}  // namespace orvane::host::routes
