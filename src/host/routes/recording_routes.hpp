#pragma once
// The HTTP face of recording under /api/v1/recording: capture devices, the take list, trimming,
// streaming and downloading a take, deleting and renaming one, and the ZIP export of a
// service's takes. The recordings directory is resolved from the settings on every request.
// File work on takes (trim, rename, delete) runs one at a time, so that two trims never share
// the trimmed copy's temporary file and a rename never races a delete over the same names.
#include <filesystem>
#include <memory>
#include <mutex>

#include "application/host/host_service.hpp"
#include "application/recording/recording_service.hpp"
#include "application/shared/clock.hpp"
#include "host/http/router.hpp"

namespace orvane::host::routes {

struct RecordingRouteDeps {
    std::shared_ptr<app::recording::RecordingService> recording;
    std::shared_ptr<app::host::HostService> host;  // the "recordingsDirectory" setting
    std::shared_ptr<const app::Clock> clock;       // today's date for renamed takes
    std::filesystem::path data_dir;                // where the default recordings folder lives
    std::shared_ptr<std::mutex> take_files = std::make_shared<std::mutex>();
};

http::Router recording_router(RecordingRouteDeps deps);

// The recordings folder the settings name now (created when missing).
std::filesystem::path recordings_dir(const RecordingRouteDeps& deps);

// GET /api/v1/recording/download-all, registered by the router above.
void add_recording_export_route(http::Router& router, std::shared_ptr<const RecordingRouteDeps> deps);

// 400 {"error": "invalid_range", "message": ...}
http::HttpResponse invalid_range_response();
// 404 {"error": "track_not_found"} for a take gone, 422 {"error": "trim_failed", ...} for a
// trimmer's failure.
http::HttpResponse trim_error_response(const domain::recording::TrimError& error);
// 200 with the file from an open descriptor, as an attachment named `name`.
http::HttpResponse download_response(const std::string& name, const std::string& content_type,
                                     std::shared_ptr<infra::fs::UniqueFd> fd, std::uint64_t size);

}  // namespace orvane::host::routes
