#pragma once
// The module registry routes of the Bible API: GET /api/v1/bible/registry lists the registry's
// translations, POST /api/v1/bible/registry/download fetches one module and installs it. Both
// wait on the network without holding a thread; only the module folder work goes to the pool.
#include <memory>

#include "application/host/host_service.hpp"
#include "application/scripture/scripture_service.hpp"
#include "application/shared/install_slots.hpp"
#include "application/shared/scheduler.hpp"
#include "host/adapters/scripture/registry_client.hpp"
#include "host/http/json_body.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct RegistryRouteDeps {
    std::shared_ptr<app::host::HostService> host;
    std::shared_ptr<const adapters::RegistryClient> registry;
    // Downloads take a slot before they hold a body, like uploads.
    std::shared_ptr<app::InstallSlots> install_slots;
    app::Scheduler* scheduler = nullptr;  // its pool runs the file and SQLite steps
};

// The one set of answers to a failed module download, for both registry download routes.
http::HttpResponse download_error_response(const adapters::ModuleDownloadError& error);

using RegistryEntries = std::vector<domain::scripture::RegistryEntry>;
// Completes a listing's answer map from the registry's entries.
using ListingStep = std::function<http::HttpResponse(http::Json answer, const RegistryEntries& entries)>;

// A registry listing: the answer map {"count": 0, "modules": [], "sourceUrl": the configured
// address} gets "error" when the fetch fails; with entries, `list` completes it on the pool,
// and `when_pool_fails` when that task throws.
http::HttpResponse registry_listing(const RegistryRouteDeps& deps, ListingStep list, ListingStep when_pool_fails);

// A module download: an install slot, then the transfer, then `install` with the bytes on the
// pool; a failed transfer is answered by `download_error_response`, a throw by `server_error`.
http::HttpResponse registry_download(const RegistryRouteDeps& deps, std::string url,
                                     std::function<http::HttpResponse(std::string_view bytes)> install);

void add_bible_registry_routes(http::Router& router, std::shared_ptr<app::scripture::ScriptureService> scripture,
                               RegistryRouteDeps deps);

}  // namespace orvane::host::routes
