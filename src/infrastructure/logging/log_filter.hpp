#pragma once
// Which records pass, by target and level. Directives are comma-separated, each either
// "target_prefix=level" or a bare "level" for every target; the longest matching prefix decides.
// Levels: error, warn, info, debug, trace, off.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>

namespace orvane::infra::logging {

class LogFilter {
public:
    // info and above from the host layer ("orvane_server...") and the HTTP middleware
    // ("orvane_http..."), nothing from anywhere else.
    static LogFilter default_filter();

    // The directives in the text; the default filter when the text is absent, holds no
    // directive, or holds one that does not parse (never a filter that silences everything).
    static LogFilter parse(std::optional<std::string_view> directives);

    // The lowest level that passes for the target; off when no directive names it.
    spdlog::level::level_enum level_for(std::string_view target) const;

private:
    struct Directive {
        std::string prefix;  // empty for a bare level
        spdlog::level::level_enum level;
    };

    std::vector<Directive> directives_;
};

}  // namespace orvane::infra::logging
