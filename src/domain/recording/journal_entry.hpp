#pragma once
// A take file being written, as the journal in the data directory names it until the take is
// listed and saved, so that a take survives the end of the process at any instant.
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvane::domain::recording {

struct JournalEntry {
    std::string id;
    std::string name;
    std::string service_date;
    std::string file_name;
    std::filesystem::path path;
    std::uint32_t sample_rate = 0;

    bool operator==(const JournalEntry&) const = default;
};

}  // namespace orvane::domain::recording
