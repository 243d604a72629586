#pragma once
// The HTTP face of scripture reading, under /api/v1/bible: installed translations, a
// translation's books, a chapter's verses, a chapter in two translations, search, and the
// slides of one verse. Handlers keep no state and change nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "application/broadcast/broadcast_service.hpp"
#include "application/scripture/scripture_service.hpp"
#include "application/shared/install_slots.hpp"
#include "host/http/json_body.hpp"
#include "host/http/router.hpp"
#include "host/routes/bible_registry.hpp"

namespace orvane::host::routes {

struct BibleRouteDeps {
    std::shared_ptr<app::scripture::ScriptureService> scripture;
    std::shared_ptr<app::broadcast::BroadcastService> live;
    std::shared_ptr<app::InstallSlots> install_slots;
    RegistryRouteDeps registry;
};

http::Router bible_router(BibleRouteDeps deps);

// The body of POST /api/v1/bible/verse-slides. A JSON null is an absent value; the handler,
// not the reader, refuses a missing reference part.
struct VerseSlidesBody {
    std::optional<std::string> book;
    std::optional<std::uint32_t> chapter;
    std::optional<std::uint32_t> verse;
    std::optional<http::Json> background;
    std::optional<http::Json> appearance_config;
};
// The record, or the 422 refusal naming the offending key.
std::variant<VerseSlidesBody, http::HttpResponse> read_verse_slides_body(const http::Json& body);

}  // namespace orvane::host::routes
