#pragma once
// Start-up's own records and the steps before composition: the data directory and the logging
// pipeline.
#include <filesystem>
#include <memory>
#include <string>

namespace spdlog { class logger; }

namespace orvane::host::runtime {

std::filesystem::path choose_data_dir();

class StartupLog {
public:
    // Installs the process's logging pipeline with the log file of the data directory.
    explicit StartupLog(const std::filesystem::path& data_dir);
    void info(const std::string& text);
    void error(const std::string& text);

private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace orvane::host::runtime
