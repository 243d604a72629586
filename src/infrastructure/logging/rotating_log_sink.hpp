#pragma once
// The file output of the logging pipeline: every formatted record goes to a RotatingLog in one
// write, unbuffered and without colour codes. A record the file cannot take is dropped.
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include <spdlog/sinks/base_sink.h>

#include "infrastructure/logging/rotating_log.hpp"

namespace orvane::infra::logging {

// A handle on a RotatingLog for one record; it does not own the log.
class LogWriter {
public:
    explicit LogWriter(RotatingLog& log) : log_(&log) {}

    app::Expected<std::size_t, std::error_code> write(std::string_view bytes) { return log_->write_bytes(bytes); }

    // Writes until every byte is out, retrying a write interrupted by a signal; a write that
    // reports zero bytes is an error.
    std::error_code write_all(std::string_view bytes);

private:
    RotatingLog* log_;
};

class RotatingLogSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit RotatingLogSink(std::unique_ptr<RotatingLog> log) : log_(std::move(log)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}  // every record is already with the operating system

private:
    std::unique_ptr<RotatingLog> log_;
};

}  // namespace orvane::infra::logging
