#pragma once
// Puts an uploaded module file in place only after a validator has accepted it.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "application/shared/expected.hpp"
#include "domain/shared/module_install_error.hpp"

namespace orvane::infra::fs {

// Given the path of the freshly written temporary file; a failure carries the text to report.
using ModuleValidator = std::function<app::Expected<app::Done, std::string>(const std::filesystem::path&)>;
// Run after validation, just before the rename, given the target: clears what belongs to the
// file about to be replaced. A failure stops the install with the old file in place.
using BeforeReplace = std::function<std::error_code(const std::filesystem::path&)>;

// Writes `bytes` under a unique temporary name in `directory`, validates it, then renames it
// over `file_name`. Returns whether an existing file was replaced. The previous file stays
// whole until the rename, and no temporary file is left after a failure.
app::Expected<bool, domain::ModuleInstallError> install_file(const std::filesystem::path& directory,
                                                             std::string_view file_name, std::string_view bytes,
                                                             bool overwrite, const ModuleValidator& validate,
                                                             const BeforeReplace& before_replace = {});

// Removes the install temporaries ("<name>.<8 hex digits>.tmp") that a killed process left in a
// module folder; other files stay. For start-up, before anything installs.
void remove_install_leftovers(const std::filesystem::path& directory);

}  // namespace orvane::infra::fs
