/*
 * Maps monitor types to their wire texts and back, matching case exactly, and merges partial
 * updates into a stored assignment.
 */
#include "domain/access/monitor.hpp"

#include "domain/shared/text.hpp"

namespace orvane::domain::access {

std::string_view wire_text(MonitorType type) { return type == MonitorType::Stage ? "stage" : "general"; }

std::optional<MonitorType> parse_monitor_type(std::string_view text) {
    if (text == "general") return MonitorType::General;
    if (text == "stage") return MonitorType::Stage;
    return std::nullopt;
}

void MonitorAssignment::merge(const std::optional<std::string>& new_name, std::optional<MonitorType> new_type) {
    if (new_name) {
        // The trimmed text is a view into new_name, so the assignment below stores its own copy.
        auto trimmed = trim_unicode(*new_name);
        if (!trimmed.empty()) name = std::string(trimmed);
    }
    if (new_type) monitor_type = new_type;
}

}  // namespace orvane::domain::access
