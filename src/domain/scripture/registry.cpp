/*
 * Sorts registry entries by the kind their file names give, turning Bible entries into offered
 * translations and counting the rest by kind. Kind and code both come from module_kind_and_stem,
 * which is asked afresh each time because the entry stores neither. The installed codes are passed
 * in by the caller, so nothing here looks at the disk.
 */
#include "domain/scripture/registry.hpp"

#include <algorithm>

#include "domain/shared/text.hpp"

namespace orvane::domain::scripture {

ModuleKind entry_kind(const RegistryEntry& entry) { return module_kind_and_stem(entry.file_name).first; }

std::string entry_code(const RegistryEntry& entry) { return module_kind_and_stem(entry.file_name).second; }

std::string_view kind_label(ModuleKind kind) {
    // Without a default label, a compiler that checks enum switches can warn when a new kind has
    // no word here.
    switch (kind) {
        case ModuleKind::Bible: return "перевод Библии";
        case ModuleKind::Songbook: return "сборник песен";
        case ModuleKind::Commentaries: return "комментарии";
        case ModuleKind::Dictionary: return "словари";
        case ModuleKind::Devotions: return "ежедневные чтения";
        case ModuleKind::Bundle: return "бандлы";
        case ModuleKind::Subheadings: return "подзаголовки";
        case ModuleKind::CrossReferences: return "перекрёстные ссылки";
        case ModuleKind::Plan: return "планы чтения";
    }
    return "";
}

std::optional<RegistryModule> RegistryModule::from_entry(const RegistryEntry& entry,
                                                         const std::vector<std::string>& installed_codes) {
    auto [kind, code] = module_kind_and_stem(entry.file_name);
    if (kind != ModuleKind::Bible) return std::nullopt;
    // Only the comparison uses the lower-cased form: "RST+.SQLite3" keeps the code "RST+" but is
    // looked up as "rst+".
    const auto lowered = unicode_lower(code);
    const bool installed = std::find(installed_codes.begin(), installed_codes.end(), lowered) != installed_codes.end();
    // The values are matched to fields by position, and most are strings, so a swapped pair would
    // still compile.
    RegistryModule out{code,
                       entry.description.value_or(code),
                       entry.language_code.value_or("und"),
                       entry.file_name,
                       entry.download_url,
                       entry.update_date,
                       entry.update_info,
                       installed};
    return out;
}

RegistryModules RegistryModules::from_entries(const std::vector<RegistryEntry>& entries,
                                              const std::vector<std::string>& installed_codes) {
    RegistryModules out;
    for (const auto& entry : entries) {
        auto kind = entry_kind(entry);
        if (kind != ModuleKind::Bible) {
            // A kind seen for the first time goes to the end of the list, which gives the sort
            // below its order for ties.
            auto it = std::find_if(out.skipped.begin(), out.skipped.end(), [kind](const auto& p) { return p.first == kind; });
            if (it != out.skipped.end()) ++it->second;
            else out.skipped.emplace_back(kind, 1);
            continue;
        }
        if (auto module = RegistryModule::from_entry(entry, installed_codes)) out.modules.push_back(std::move(*module));
    }
    // Counts of dictionary 1, plan 2, bundle 1 come out as plan, dictionary, bundle; an unstable
    // sort could swap the last two.
    std::stable_sort(out.skipped.begin(), out.skipped.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

}  // namespace orvane::domain::scripture
