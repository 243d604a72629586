#pragma once
#include <filesystem>
#include <memory>

#include "application/shared/opened_file.hpp"

namespace orvane::infra::fs {

// A regular file opened for reading, with its size at opening; null when it is missing,
// unreadable or not a regular file.
std::shared_ptr<const app::OpenedFile> open_regular_file(const std::filesystem::path& path);

}  // namespace orvane::infra::fs
