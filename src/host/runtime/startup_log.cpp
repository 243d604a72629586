/*
 * Picks the data directory through the storage layer and writes start-up's records through one
 * named logger.
 */
#include "host/runtime/startup_log.hpp"

#include <spdlog/spdlog.h>

#include "infrastructure/logging/tracing.hpp"
#include "infrastructure/storage/data_dirs.hpp"

namespace orvane::host::runtime {

std::filesystem::path choose_data_dir() { return infra::storage::data_dir(); }

StartupLog::StartupLog(const std::filesystem::path& data_dir) {
    // The pipeline is set up first, then the logger that info() and error() write through is
    // taken.
    infra::logging::init_tracing(infra::logging::log_file(data_dir));
    logger_ = infra::logging::logger("orvane_server::startup");
}

void StartupLog::info(const std::string& text) { logger_->info(text); }
void StartupLog::error(const std::string& text) { logger_->error(text); }

}  // namespace orvane::host::runtime
