#pragma once
// The songbooks the module registry offers, as the songs routes list them.
#include <string>
#include <vector>

#include "domain/scripture/registry.hpp"

namespace orvane::domain::songbook {

struct SongbookRegistryRecord {
    std::string id;    // the entry's code, its case kept
    std::string name;  // the code with "_" shown as spaces
    std::string file_name;
    std::string download_url;
    std::string language;  // "und" when the entry names none
    std::string update_date;
    std::string update_info;
    bool is_installed = false;
};

// The songbook entries in registry order, neither sorted nor de-duplicated; `installed_ids`
// are lower-cased collection ids.
std::vector<SongbookRegistryRecord> songbook_registry_records(const std::vector<scripture::RegistryEntry>& entries,
                                                              const std::vector<std::string>& installed_ids);

}  // namespace orvane::domain::songbook
