#include "host/runtime/startup_log.hpp"

#include <spdlog/spdlog.h>

namespace orvane::host::runtime {

std::filesystem::path choose_data_dir() {
    if (const char* v = std::getenv("ORVANE_DATA_DIR")) return v;
    return "server/data";
}

StartupLog::StartupLog(const std::filesystem::path&) : logger_(spdlog::default_logger()) {}

void StartupLog::info(const std::string& text) { logger_->info(text); }
void StartupLog::error(const std::string& text) { logger_->error(text); }

void seed_shipped_modules(const std::filesystem::path&, StartupLog&) {}

}  // namespace orvane::host::runtime
