#pragma once
// The directory browser over the real file system. It never fails: whatever cannot be read
// gives an empty list.
#include <locale.h>

#include "application/host/directory_browser.hpp"

namespace orvane::infra::host {

class SystemDirectoryBrowser final : public app::host::DirectoryBrowser {
public:
    SystemDirectoryBrowser();
    ~SystemDirectoryBrowser() override;
    SystemDirectoryBrowser(const SystemDirectoryBrowser&) = delete;
    SystemDirectoryBrowser& operator=(const SystemDirectoryBrowser&) = delete;

    // A blank path lists the existing ones of "/", "/home", "/media", "/mnt". Any other path is
    // used exactly as received: its visible sub-directories (links to directories included),
    // sorted by name ignoring case.
    app::Expected<domain::host::DirectoryListing, app::host::HostError> list(const std::string& path) override;

private:
    locale_t unicode_;  // for case folding of names; (locale_t)0 when the platform lacks C.UTF-8
};

}  // namespace orvane::infra::host
