#pragma once
#include <string>

#include "application/host/host_error.hpp"
#include "application/shared/expected.hpp"
#include "domain/host/browse.hpp"

namespace orvane::app::host {

// Lists one level of a directory tree: the sub-directories of a path, or the starting points
// when the path is blank.
class DirectoryBrowser {
public:
    virtual ~DirectoryBrowser() = default;
    virtual Expected<domain::host::DirectoryListing, HostError> list(const std::string& path) = 0;
};

}  // namespace orvane::app::host
