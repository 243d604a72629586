/*
 * Turns a directive text into a list of prefix and level pairs, and finds the level for a target
 * by scanning that list. Parsing is all or nothing: the first item that cannot be read discards
 * the ones before it and yields the default filter.
 */
#include "infrastructure/logging/log_filter.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace orvane::infra::logging {
namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
    static constexpr std::pair<std::string_view, spdlog::level::level_enum> kLevels[] = {
        {"error", spdlog::level::err},  {"warn", spdlog::level::warn},
        {"info", spdlog::level::info},  {"debug", spdlog::level::debug},
        {"trace", spdlog::level::trace}, {"off", spdlog::level::off},
    };
    for (const auto& [name, level] : kLevels) {
        // The sizes are compared first because std::equal reads as many characters from text as
        // name holds.
        bool same = name.size() == text.size() &&
                    std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                        // Only the given text is lowered, so the names in the table must stay in
                        // lower case.
                        return a == std::tolower(static_cast<unsigned char>(b));
                    });
        if (same) return level;
    }
    return std::nullopt;
}

}  // namespace

LogFilter LogFilter::default_filter() {
    LogFilter filter;
    filter.directives_ = {{"orvane_server", spdlog::level::info}, {"orvane_http", spdlog::level::info}};
    return filter;
}

LogFilter LogFilter::parse(std::optional<std::string_view> directives) {
    if (!directives) return default_filter();
    LogFilter filter;
    std::string_view rest = *directives;
    while (true) {
        auto comma = rest.find(',');
        // Without a comma, substr takes all that is left. Blank items are skipped, so "info,,"
        // holds one directive.
        std::string_view item = trim(rest.substr(0, comma));
        if (!item.empty()) {
            auto eq = item.find('=');
            std::string_view prefix = eq == std::string_view::npos ? std::string_view{} : trim(item.substr(0, eq));
            std::string_view level_text = eq == std::string_view::npos ? item : trim(item.substr(eq + 1));
            auto level = parse_level(level_text);
            // "=debug" is refused, while a bare "debug" is stored with an empty prefix, which
            // every target starts with.
            if (!level || (eq != std::string_view::npos && prefix.empty())) return default_filter();
            filter.directives_.push_back({std::string(prefix), *level});
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return filter.directives_.empty() ? default_filter() : filter;
}

// With "warn,orvane_http=debug" the target "orvane_http::x" matches prefixes of length 0 and 11
// and gets debug, while "other" gets warn. A prefix need not end at a name boundary:
// "orvane_httpd" would match too.
spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
    const Directive* best = nullptr;
    for (const auto& d : directives_) {
        // Among equally long prefixes the later directive wins, as it would when read in order.
        if (target.starts_with(d.prefix) && (!best || d.prefix.size() >= best->prefix.size())) best = &d;
    }
    return best ? best->level : spdlog::level::off;
}

}  // namespace orvane::infra::logging
