/*
 * Filters the registry down to songbooks and turns each into a record with a readable name and an
 * installed flag.
 */
#include "domain/songbook/registry_records.hpp"

#include <algorithm>

#include "domain/shared/text.hpp"

namespace orvane::domain::songbook {

std::vector<SongbookRegistryRecord> songbook_registry_records(const std::vector<scripture::RegistryEntry>& entries,
                                                              const std::vector<std::string>& installed_ids) {
    std::vector<SongbookRegistryRecord> out;
    for (const auto& entry : entries) {
        if (scripture::entry_kind(entry) != ModuleKind::Songbook) continue;
        auto code = scripture::entry_code(entry);
        auto name = code;
        std::replace(name.begin(), name.end(), '_', ' ');
        // Installed ids are in lower case, so the code is lowered for the comparison alone. This
        // must happen before code is moved into the record, which keeps the original case.
        const auto lowered = unicode_lower(code);
        const bool installed = std::find(installed_ids.begin(), installed_ids.end(), lowered) != installed_ids.end();
        out.push_back({std::move(code), std::move(name), entry.file_name, entry.download_url,
                       entry.language_code.value_or("und"), entry.update_date, entry.update_info, installed});
    }
    return out;
}

}  // namespace orvane::domain::songbook
