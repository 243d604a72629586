/*
 * Reads a collection's details out of name and value pairs, filling gaps from its id, and picks
 * the id under which a file is known. Lookups go through ModuleInfo::get, which keeps a missing
 * name apart from an empty value, and the callers treat the two differently.
 */
#include "domain/songbook/collection.hpp"

#include <limits>

#include "domain/shared/text.hpp"

namespace orvane::domain::songbook {

namespace {

// An optional "+", then ASCII digits only, within 32 bits.
std::optional<std::uint32_t> parse_count(std::string_view text) {
    // One sign at most is dropped: "+12" gives 12, while "+" and "++1" give nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        // Testing after each digit keeps value small enough that the next multiplication cannot
        // overflow 64 bits; 4294967296 is refused here.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::string> ModuleInfo::get(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string ModuleInfo::songs_title(std::string_view fallback) const {
    return get("title").value_or(std::string(fallback));
}

std::optional<std::string> ModuleInfo::check_module(bool has_songs_table) const {
    if (!has_songs_table) return std::string("В файле нет таблицы `songs` — это не сборник песен");
    // A missing type is accepted, but one that is present must match exactly, so an empty value is
    // refused.
    if (auto type = get("module_type"); type && *type != "songbook")
        return "Тип модуля `" + *type + "` — это не сборник песен";
    return std::nullopt;
}

Collection ModuleInfo::describe(std::string_view id, std::string_view file_name,
                                const std::function<std::uint32_t()>& count_songs) const {
    Collection c;
    c.id = std::string(id);
    auto title = get("title");
    // An empty title counts as missing here, unlike in songs_title; the id "my_songs" then shows
    // as "my songs".
    if (title && !title->empty()) {
        c.title = *title;
    } else {
        c.title = c.id;
        for (char& ch : c.title)
            if (ch == '_') ch = ' ';
    }
    c.short_name = get("short_name").value_or(c.id);
    c.language = get("language").value_or("ru");
    c.file_name = std::string(file_name);
    c.description = get("description");
    auto stored = get("songs_count");
    auto count = stored ? parse_count(*stored) : std::nullopt;
    // A stored "0" is a valid count and is kept without calling count_songs.
    c.songs_count = count ? *count : count_songs();
    return c;
}

std::variant<ModuleName, std::string> collection_id_from(const std::optional<std::string>& explicit_id,
                                                          const std::optional<std::string>& file_name) {
    std::string taken;
    // With a blank id and no file name, taken stays empty and ModuleName::parse decides on the
    // outcome.
    if (explicit_id && !is_blank(*explicit_id)) taken = *explicit_id;
    else if (file_name) taken = *file_name;
    return ModuleName::parse(module_kind_and_stem(taken).second);
}

// Passes the id on as it is, without the reduction to a stem that collection_id_from makes.
std::variant<ModuleName, std::string> sanitize_module_id(std::string_view id) { return ModuleName::parse(id); }

}  // namespace orvane::domain::songbook
