#pragma once
// The asset routes under /api/v1/assets: backgrounds and fonts are listed, uploaded, served and
// deleted. Stored files are sent from disk in pieces, with headers that keep a browser from
// running anything in them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "application/appearance/appearance_service.hpp"
#include "application/appearance/font_service.hpp"
#include "host/http/multipart.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

// The background upload alone takes bodies this large; they are spooled to disk.
inline constexpr std::size_t kBackgroundUploadLimit = 512u * 1024 * 1024;

// Sent with every stored file: an uploaded SVG or HTML opened on the server's own origin must
// not run scripts with the rights of the host's browser. Images and videos load unchanged.
inline constexpr std::string_view kStoredFilePolicy = "default-src 'none'; style-src 'unsafe-inline'; sandbox";

struct AssetRouteDeps {
    std::shared_ptr<app::appearance::AppearanceService> backgrounds;
    std::shared_ptr<app::appearance::FontService> fonts;
};

// The eight routes, in this order: backgrounds list, upload, file, delete; fonts the same.
http::Router asset_router(AssetRouteDeps deps);

// 201 {"background": the entry, "success": true}
http::HttpResponse created(const domain::appearance::Background& background);
http::HttpResponse appearance_error_response(const domain::appearance::AppearanceError& error);
http::HttpResponse font_error_response(const domain::appearance::AppearanceError& error);

// What an upload form carried: a "name" part gives the display name, every other part is the
// file, later parts overriding earlier ones value by value. The bytes are a view into the
// request's body (or its spooled file, kept mapped by `form`).
struct UploadForm {
    std::optional<http::MultipartForm> form;
    std::string file_name;
    std::optional<std::string> content_type;
    std::string_view bytes;
    std::optional<std::string> display_name;
};

// Whether the request's Content-Type (visible ASCII only) begins with "multipart/form-data",
// in exactly that case.
bool is_form_upload(const http::HttpRequest& request);

// Reads the parts until the end or the first error, which ends the reading quietly. A form
// that does not open gives nothing.
UploadForm read_upload_form(const http::HttpRequest& request);

}  // namespace orvane::host::routes
