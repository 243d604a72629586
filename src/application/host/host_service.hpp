#pragma once
// The host service: the host computer's own settings and the directory browser that the
// settings page uses to pick folders. Thread-safe; the settings lock is held only to copy,
// patch or replace them.
#include <memory>
#include <mutex>
#include <string>

#include "application/host/directory_browser.hpp"
#include "application/host/host_error.hpp"
#include "application/shared/expected.hpp"
#include "domain/access/user_role.hpp"
#include "domain/host/browse.hpp"
#include "domain/host/host_settings.hpp"

namespace orvane::app::host {

class HostService {
public:
    explicit HostService(std::shared_ptr<DirectoryBrowser> browser, domain::host::HostSettings settings = {});

    // A copy of the settings in force.
    domain::host::HostSettings settings() const;

    // Patches the settings and returns the result. Only an admin may change a directory: for
    // anyone else a directory that differs from the stored text refuses the whole patch with
    // AdminRequired and nothing changes. Sending back the stored directories is no change.
    Expected<domain::host::HostSettings, HostError> apply(const domain::host::SettingsPatch& patch,
                                                          domain::access::UserRole role);

    // Replaces the settings whole (the test reset).
    void reset(domain::host::HostSettings settings);

    // One level of the tree under `path`; ForbiddenPath, without touching the file system, when
    // the path climbs with "..".
    Expected<domain::host::DirectoryListing, HostError> browse(const std::string& path) const;

private:
    std::shared_ptr<DirectoryBrowser> browser_;
    mutable std::mutex mu_;
    domain::host::HostSettings settings_;
};

}  // namespace orvane::app::host
