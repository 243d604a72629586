#pragma once
// The module registry as this program reads it: one entry per downloadable module file, the
// Bible translations it offers (marked when installed) and how many entries of other kinds it
// passed over. Pure values; the fetch and the JSON reading live with the registry client.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/shared/module_file.hpp"

namespace orvane::domain::scripture {

struct RegistryEntry {
    std::string file_name;
    std::string download_url;
    std::string update_date;
    std::string update_info;
    std::optional<std::string> description;
    std::optional<std::string> language_code;

    bool operator==(const RegistryEntry&) const = default;
};

// The kind and the code (the stem, its case kept) of an entry's file name.
ModuleKind entry_kind(const RegistryEntry& entry);
std::string entry_code(const RegistryEntry& entry);

// The operator's word for a kind of module.
std::string_view kind_label(ModuleKind kind);

// One Bible translation offered by the registry.
struct RegistryModule {
    std::string code;
    std::string name;      // the description when present (even empty), else the code
    std::string language;  // the language code when present (even empty), else "und"
    std::string file_name;
    std::string download_url;
    std::string update_date;
    std::string update_info;
    bool is_installed = false;

    // Nothing for an entry that is not a Bible translation. `installed_codes` are lower-cased.
    static std::optional<RegistryModule> from_entry(const RegistryEntry& entry,
                                                    const std::vector<std::string>& installed_codes);
};

struct RegistryModules {
    std::vector<RegistryModule> modules;  // in registry order
    // Each other kind met, with its count: highest count first, ties in order of first sight.
    std::vector<std::pair<ModuleKind, std::size_t>> skipped;

    static RegistryModules from_entries(const std::vector<RegistryEntry>& entries,
                                        const std::vector<std::string>& installed_codes);
};

}  // namespace orvane::domain::scripture
