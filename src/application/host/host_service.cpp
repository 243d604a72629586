#include "application/host/host_service.hpp"

namespace orvane::app::host {

HostService::HostService(std::shared_ptr<DirectoryBrowser> browser) : browser_(std::move(browser)) {}

Expected<domain::host::DirectoryListing, HostError> HostService::browse(const std::string& path) const {
    if (domain::host::is_forbidden_browse_path(path)) return fail(HostError::ForbiddenPath);
    return browser_->list(path);
}

}  // namespace orvane::app::host
