#pragma once
// An installed collection, the name and value pairs of a collection file's info table, and the
// rules that choose and check a collection id.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "domain/shared/module_file.hpp"

namespace orvane::domain::songbook {

struct Collection {
    std::string id;  // the file name without ".sng.sqlite3"
    std::string title;
    std::string short_name;
    std::string language;
    std::string file_name;
    std::optional<std::string> description;
    std::uint32_t songs_count = 0;

    bool operator==(const Collection&) const = default;
};

// The info table of a collection file; a name read twice keeps the later value.
class ModuleInfo {
public:
    void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
    std::optional<std::string> get(std::string_view name) const;

    // "title" whatever it holds (empty included), else the fallback.
    std::string songs_title(std::string_view fallback) const;
    // Nothing when the file is a songbook; else the Russian text saying why not.
    std::optional<std::string> check_module(bool has_songs_table) const;
    // The collection record; `count_songs` is called only when "songs_count" is missing or not
    // an unsigned 32-bit decimal.
    Collection describe(std::string_view id, std::string_view file_name,
                        const std::function<std::uint32_t()>& count_songs) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// The collection id of an imported file: the explicit id unless blank, else the file name,
// reduced to its stem and validated as a module name.
std::variant<ModuleName, std::string> collection_id_from(const std::optional<std::string>& explicit_id,
                                                          const std::optional<std::string>& file_name);
std::variant<ModuleName, std::string> sanitize_module_id(std::string_view id);

}  // namespace orvane::domain::songbook
