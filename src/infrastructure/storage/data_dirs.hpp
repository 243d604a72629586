#pragma once
// Where the server keeps its content and where shipped modules come from. Every call looks at
// the environment and the file system afresh. Start-up calls `data_dir` once and hands the
// chosen folder to everything else, so later calls never pick (or create) another one.
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::infra::storage {

// The variable's value trimmed of white space; none when unset, not UTF-8 or blank.
std::optional<std::filesystem::path> env_dir(const char* name);

// "$XDG_DATA_HOME/orvane" for an absolute XDG_DATA_HOME, else "$HOME/.local/share/orvane".
std::optional<std::filesystem::path> system_data_dir();

// The folder `name` beside the running executable.
std::optional<std::filesystem::path> executable_sibling_dir(const std::string& name);

// ORVANE_DATA_DIR, else "server/data" or "data" in the working directory, else an existing
// system data folder, else "data" beside the executable (created here), else "server/data".
std::filesystem::path data_dir();

// The first existing folder of ORVANE_SEED_DIR, "seed" beside the executable,
// "/usr/share/orvane/seed" and the system data folder's "seed".
std::optional<std::filesystem::path> seed_dir();

// `name` inside the data directory, created when missing (a failure is left to later use).
std::filesystem::path default_media_dir(const std::filesystem::path& data_dir, const std::string& name);

// The configured folder, trimmed and created when missing; the default folder when the text is
// blank, a drive-letter path or cannot be created.
std::filesystem::path resolve_media_dir(const std::filesystem::path& data_dir, const std::string& configured,
                                        const std::string& name);

// Fills a blank or drive-letter audio or recordings setting with the full default folder;
// any other value is left exactly as it is.
void resolve_default_media_dirs(const std::filesystem::path& data_dir, std::string& audio_directory,
                                std::string& recordings_directory);

}  // namespace orvane::infra::storage
