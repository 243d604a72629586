#include "infrastructure/logging/rotating_log_sink.hpp"

namespace orvane::infra::logging {

std::error_code LogWriter::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        auto written = write(bytes);
        if (!written) {
            if (written.error() == std::errc::interrupted) continue;
            return written.error();
        }
        if (*written == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(*written);
    }
    return {};
}

void RotatingLogSink::sink_it_(const spdlog::details::log_msg& msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // A lost record stays lost: standard output still has it, and the next record tries again.
    (void)LogWriter(*log_).write_all({line.data(), line.size()});
}

}  // namespace orvane::infra::logging
