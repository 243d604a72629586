// GET /api/v1/recording/download-all: the takes of one service date, or of all dates, as one
// stored ZIP archive sent from disk.
#include <exception>

#include "host/http/content_disposition.hpp"
#include "host/http/json_body.hpp"
#include "host/http/query_fields.hpp"
#include "host/routes/player_fs.hpp"
#include "host/routes/recording_routes.hpp"
#include "infrastructure/recording/recordings_zip.hpp"

namespace orvane::host::routes {

namespace {

using http::HttpRequest;
using http::HttpResponse;
using http::Json;

// Lets the server pull the archive piece by piece through read() instead of holding it all in the
// response. It shares ownership of the archive because the body is read after download_all has
// returned.
class ZipBody final : public http::BodySource {
public:
    explicit ZipBody(std::shared_ptr<infra::recording::RecordingsZip> zip) : zip_(std::move(zip)) {}
    std::uint64_t length() const override { return zip_->length(); }
    std::optional<std::size_t> read(char* out, std::size_t capacity) override { return zip_->read(out, capacity); }

private:
    std::shared_ptr<infra::recording::RecordingsZip> zip_;
};

HttpResponse download_all(const RecordingRouteDeps& deps, HttpRequest& request) {
    auto query = http::QueryFields::read(request.query, {"service_date"});
    if (auto* refused = std::get_if<HttpResponse>(&query)) return std::move(*refused);
    auto date = std::get<http::QueryFields>(query).text("service_date");
    std::optional<std::string> filter;
    std::string label = "all";
    // A missing, empty or "all" date leaves the filter unset, which takes in every date. Other
    // text becomes both the filter and the label in the offered file name.
    if (date && !date->empty() && *date != "all") filter = label = *date;

    try {
        auto outcome = infra::recording::build_recordings_zip(deps.recording->tracks(), recordings_dir(deps), filter);
        // Both refusals are settled before a response is begun: nothing to pack answers 404, an
        // archive over the limit 422.
        if (std::holds_alternative<infra::recording::ZipOutcome::Empty>(outcome.value))
            return file_not_found_response();
        if (std::holds_alternative<infra::recording::ZipOutcome::TooLarge>(outcome.value))
            return http::json_response(422, Json{{"error", "archive_too_large"}});
        HttpResponse res;
        res.status = 200;
        res.headers.add("Content-Type", "application/zip");
        res.headers.add("Content-Disposition", http::attachment_disposition("Orvane_Recordings_" + label + ".zip",
                                                                            "Orvane_Recordings_all.zip"));
        // The variant can only hold the archive here, the other two outcomes having returned
        // above.
        res.source_body =
            std::make_shared<ZipBody>(std::get<std::shared_ptr<infra::recording::RecordingsZip>>(outcome.value));
        return res;
    } catch (const std::exception&) {
        // Covers failures while the archive is built; reads made later, while the body is sent,
        // happen outside this try.
        return http::json_response(500, Json{{"error", "internal_error"}});
    }
}

}  // namespace

// Called by recording_router, which passes the dependencies its own handlers use.
void add_recording_export_route(http::Router& router, std::shared_ptr<const RecordingRouteDeps> deps) {
    router.add({"GET"}, "/api/v1/recording/download-all", [deps](HttpRequest& r) { return download_all(*deps, r); });
}

}  // namespace orvane::host::routes
