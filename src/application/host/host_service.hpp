#pragma once
// The host service: the host computer's own settings and the directory browser that the
// settings page uses to pick folders.
#include <memory>
#include <string>

#include "application/host/directory_browser.hpp"
#include "application/host/host_error.hpp"
#include "application/shared/expected.hpp"
#include "domain/host/browse.hpp"

namespace orvane::app::host {

class HostService {
public:
    explicit HostService(std::shared_ptr<DirectoryBrowser> browser);

    // One level of the tree under `path`; ForbiddenPath, without touching the file system, when
    // the path climbs with "..".
    Expected<domain::host::DirectoryListing, HostError> browse(const std::string& path) const;

private:
    std::shared_ptr<DirectoryBrowser> browser_;
};

}  // namespace orvane::app::host
