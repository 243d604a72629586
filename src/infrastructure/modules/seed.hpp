#pragma once
// Copies the modules shipped in a seed directory into the data directory at start-up. A name
// already taken there is never replaced, so an operator's own file wins; a shipped module the
// operator removed comes back at the next start. Each copy is written beside its target under a
// temporary name and renamed into place without replacing, so an interrupted copy leaves nothing
// that a later start would count as present.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::infra::modules {

struct SeedOutcome {
    std::size_t added = 0;     // files copied in this run
    std::size_t existing = 0;  // shipped files whose name was already taken

    // The start-up log line for the data directory.
    std::string log_line(const std::filesystem::path& data_dir) const;
};

// Seeds "bible_modules" and "songbook_modules"; never fails: whatever cannot be read or copied
// is skipped and left out of the counts.
SeedOutcome seed_modules(const std::optional<std::filesystem::path>& seed_dir, const std::filesystem::path& data_dir);

}  // namespace orvane::infra::modules
