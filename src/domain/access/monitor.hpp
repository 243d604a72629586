#pragma once
// What a display device shows: set by an admin, kept across the device's connections.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::domain::access {

enum class MonitorType { General, Stage };

// "general", "stage".
std::string_view wire_text(MonitorType type);
std::optional<MonitorType> parse_monitor_type(std::string_view text);

struct MonitorAssignment {
    std::optional<std::string> name;
    std::optional<MonitorType> monitor_type;

    // A name that is blank after trimming leaves the stored one, so a name can never be
    // cleared; an absent type leaves the stored type.
    void merge(const std::optional<std::string>& new_name, std::optional<MonitorType> new_type);

    bool operator==(const MonitorAssignment&) const = default;
};

}  // namespace orvane::domain::access
