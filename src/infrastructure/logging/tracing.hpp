#pragma once
// The process-wide logging pipeline: every record passes one filter (by target and level) and
// then goes to standard output and, when it could be opened, to the rotating log file.
// Targets are the loggers' names: "orvane_server::..." for the host layer, "orvane_http" for the
// HTTP middleware.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

namespace orvane::infra::logging {

// The environment variable holding the filter directives (see LogFilter).
inline constexpr const char* kLogFilterVariable = "ORVANE_LOG";

// <data_dir>/logs/server.log; creates nothing.
std::filesystem::path log_file(const std::filesystem::path& data_dir);

// Reads the filter variable and NO_COLOR, opens the log file (5 MiB per file, 5 rotated files,
// 30 MiB in all) and installs the pipeline as spdlog's default. Start-up calls it once, right
// after choosing the data directory. A log file that cannot be opened is left out silently.
void init_tracing(const std::filesystem::path& log_path);

// The logger for a target, created on first use with the level the filter gives that target.
// Thread-safe. Loggers taken before init_tracing drop their records until it runs, then write
// to the pipeline like all others.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// Whether standard output is coloured, given the value of NO_COLOR: off only for a non-empty value.
bool colours_enabled(std::optional<std::string_view> no_color);

// The value of an environment variable; absent when unset or not valid UTF-8.
std::optional<std::string> env_text(const char* name);

}  // namespace orvane::infra::logging
