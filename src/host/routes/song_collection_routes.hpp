#pragma once
// The songs routes that install a collection file from an upload and remove a collection.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/http/multipart.hpp"
#include "host/routes/songs_routes.hpp"

namespace orvane::host::routes {

// The import form's four values. `bytes` views the request body that `form` reads.
struct ImportForm {
    std::optional<std::string> file_name;
    std::optional<std::string> collection_id;
    std::optional<std::string_view> bytes;
    bool overwrite = false;
};

// Reads every field of an opened form: "file" (its file name and bytes), "collectionId" and
// "code" (one shared value, the later wins), "overwrite" ("1", "yes" or "true" once trimmed);
// other parts are passed over. A reading failure is the 400 "invalid_multipart" answer.
std::variant<ImportForm, http::HttpResponse> read_import_form(http::MultipartForm& form);

// POST /api/v1/songs/collections/import
http::HttpResponse import_collection(const SongsRouteDeps& deps, http::HttpRequest& request);
// DELETE /api/v1/songs/collections/:collectionId
http::HttpResponse delete_collection(const SongsRouteDeps& deps, http::HttpRequest& request);

// The answer to a failed import; the registry download answers with it too.
http::HttpResponse import_error(const app::songbook::ImportError& error);

}  // namespace orvane::host::routes
