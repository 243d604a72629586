/*
 * Keeps one set of host settings behind a mutex and hands out copies, while browsing goes to the
 * injected browser without taking that lock. A patch is judged and applied under a single lock, so
 * the stored directories cannot change between the role check and the write.
 */
#include "application/host/host_service.hpp"

namespace orvane::app::host {

using domain::host::HostSettings;
using domain::host::SettingsPatch;

namespace {

// An absent field counts as unchanged. The comparison is on exact text, so "/a" against a stored
// "/a/" is a change.
bool unchanged(const std::optional<std::string>& patched, const std::string& stored) {
    return !patched || *patched == stored;
}

}  // namespace

HostService::HostService(std::shared_ptr<DirectoryBrowser> browser, HostSettings settings)
    : browser_(std::move(browser)), settings_(std::move(settings)) {}

HostSettings HostService::settings() const {
    std::lock_guard lock(mu_);
    return settings_;
}

Expected<HostSettings, HostError> HostService::apply(const SettingsPatch& patch, domain::access::UserRole role) {
    std::lock_guard lock(mu_);
    bool directories_unchanged = unchanged(patch.audio_directory, settings_.audio_directory) &&
                                 unchanged(patch.recordings_directory, settings_.recordings_directory);
    if (role != domain::access::UserRole::Admin && !directories_unchanged) return fail(HostError::AdminRequired);
    settings_.apply(patch);
    return settings_;
}

void HostService::reset(HostSettings settings) {
    std::lock_guard lock(mu_);
    settings_ = std::move(settings);
}

Expected<domain::host::DirectoryListing, HostError> HostService::browse(const std::string& path) const {
    if (domain::host::is_forbidden_browse_path(path)) return fail(HostError::ForbiddenPath);
    return browser_->list(path);
}

}  // namespace orvane::app::host
