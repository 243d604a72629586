/*
 * Turns the query's path into a directory listing from the host service and writes it as JSON,
 * with separate answers for a bad query, a refused path and a throw.
 */
#include "host/routes/fs_list.hpp"

#include <exception>
#include <optional>
#include <variant>

#include "host/http/json_body.hpp"
#include "host/http/url.hpp"

namespace orvane::host::routes {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;

// The "path" key of the query, empty when absent; a refusal when it is given twice.
std::variant<std::string, HttpResponse> read_path_query(std::string_view query) {
    auto path = http::query_value(query, "path");
    if (path.refusal) return HttpResponse::text(400, *path.refusal);
    // A missing path is passed on as the empty string, leaving the starting folder to browse.
    return path.value.value_or(std::string());
}

Json listing_json(const domain::host::DirectoryListing& listing) {
    Json items = Json::array();
    for (const auto& e : listing.entries) items.push_back(Json{{"name", e.name}, {"path", e.path}});
    // The parent key is always written, as null when the listing has none.
    return Json{
        {"items", std::move(items)},
        {"parent", listing.parent ? Json(*listing.parent) : Json(nullptr)},
        {"path", listing.path},
    };
}

}  // namespace

http::Router fs_list_routes(FsListDeps deps) {
    http::Router router;
    router.add({"GET"}, "/api/v1/admin/fs/list", [host = std::move(deps.host)](HttpRequest& request) {
        auto path = read_path_query(request.query);
        if (auto* refusal = std::get_if<HttpResponse>(&path)) return std::move(*refusal);
        try {
            auto listing = host->browse(std::get<std::string>(path));
            // An empty result means browse refused the path, answered 403; failures that throw end
            // in the 500 below.
            if (!listing) return http::json_response(403, Json{{"error", "forbidden_path_traversal"}});
            return http::json_response(200, listing_json(*listing));
        } catch (const std::exception& e) {
            return http::json_response(500, Json{{"error", "internal_error"}, {"message", e.what()}});
        }
    });
    return router;
}

}  // namespace orvane::host::routes
