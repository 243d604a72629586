/*
 * Holds the logging pipeline of the process: a filter, a shared set of outputs and a table of
 * named loggers, guarded by one mutex. Setup reads the environment, builds a console output and,
 * if the log file opens, a file output, then swaps in the new filter and outputs and sets the
 * levels of the loggers already handed out. A logger asked for by name is created once and comes
 * from the table after that.
 */
#include "infrastructure/logging/tracing.hpp"

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "infrastructure/logging/log_filter.hpp"
#include "infrastructure/logging/rotating_log.hpp"
#include "infrastructure/logging/rotating_log_sink.hpp"

namespace orvane::infra::logging {
namespace {

// Time, level, target, message; no thread, no source location. %^..%$ marks the coloured level.
constexpr const char* kPattern = "%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %n: %v";
constexpr const char* kDefaultTarget = "orvane_server";

// The one pipeline of the process. Every logger writes to `outputs`, whose members init_tracing
// sets, so a logger handed out before init_tracing starts writing once the pipeline exists.
struct Pipeline {
    std::mutex mutex;
    LogFilter filter = LogFilter::default_filter();
    std::shared_ptr<spdlog::sinks::dist_sink_mt> outputs = std::make_shared<spdlog::sinks::dist_sink_mt>();
    // std::less<> allows a lookup by string_view without building a string first.
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Pipeline& pipeline() {
    // Built on first use, so a logger asked for while other static objects are being set up finds
    // it ready.
    static Pipeline instance;
    return instance;
}

// The caller must hold p.mutex, since the table is read here and may grow.
std::shared_ptr<spdlog::logger> find_or_create(Pipeline& p, std::string_view target) {
    if (auto it = p.loggers.find(target); it != p.loggers.end()) return it->second;
    auto created = std::make_shared<spdlog::logger>(std::string(target), p.outputs);
    created->set_level(p.filter.level_for(target));
    p.loggers.emplace(std::string(target), created);
    return created;
}

std::unique_ptr<spdlog::formatter> make_formatter() {
    return std::make_unique<spdlog::pattern_formatter>(kPattern, spdlog::pattern_time_type::utc);
}

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        char32_t cp, min;
        if (c < 0x80) { ++i; continue; }
        // The lead byte gives the count of bytes that follow, the first bits of the code point and
        // the smallest code point that needs this length. C3 A9 gives 3, then 3 * 64 + 0x29 =
        // 0xE9, which is above 0x80; C0 80 gives 0 and is refused below as overlong.
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; min = 0x80; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; min = 0x800; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; min = 0x10000; }
        else return false;
        // The remaining size includes the lead byte, so it must exceed extra: a text that ends in
        // a lone C3 has 1 byte left and fails.
        if (s.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::filesystem::path log_file(const std::filesystem::path& data_dir) {
    return data_dir / "logs" / "server.log";
}

bool colours_enabled(std::optional<std::string_view> no_color) {
    return !no_color || no_color->empty();
}

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    // Text that is not UTF-8 counts as unset: a broken filter text leads to the default filter,
    // and a broken NO_COLOR leaves colours on.
    if (!value || !valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

void init_tracing(const std::filesystem::path& log_path) {
    auto filter_text = env_text(kLogFilterVariable);
    auto filter = LogFilter::parse(filter_text ? std::optional<std::string_view>(*filter_text) : std::nullopt);
    auto no_color = env_text("NO_COLOR");
    // The mode is fixed rather than automatic, so NO_COLOR alone decides, even when standard
    // output is not a terminal.
    auto mode = colours_enabled(no_color ? std::optional<std::string_view>(*no_color) : std::nullopt)
                    ? spdlog::color_mode::always
                    : spdlog::color_mode::never;

    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(mode);
    console->set_formatter(make_formatter());
    sinks.push_back(std::move(console));
    auto file = RotatingLog::with_limits(log_path, RotatingLog::kMaxBytes, RotatingLog::kMaxFiles,
                                         RotatingLog::kMaxTotal);
    // If the file cannot be opened, logging goes on with the console alone.
    if (file) {
        auto file_sink = std::make_shared<RotatingLogSink>(std::move(file));
        file_sink->set_formatter(make_formatter());
        sinks.push_back(std::move(file_sink));
    }

    auto& p = pipeline();
    std::shared_ptr<spdlog::logger> fallback;
    {
        std::lock_guard lock(p.mutex);
        p.filter = std::move(filter);
        // The list is replaced inside the sink that all loggers share, so existing loggers reach
        // the new outputs and only their levels need setting one by one.
        p.outputs->set_sinks(std::move(sinks));
        for (auto& [target, existing] : p.loggers) existing->set_level(p.filter.level_for(target));
        // Calling logger() here would lock the same mutex a second time, which std::mutex does not
        // allow.
        fallback = find_or_create(p, kDefaultTarget);
    }
    // spdlog::info() and friends write as the host layer.
    spdlog::set_default_logger(std::move(fallback));
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    auto& p = pipeline();
    std::lock_guard lock(p.mutex);
    return find_or_create(p, target);
}

}  // namespace orvane::infra::logging
