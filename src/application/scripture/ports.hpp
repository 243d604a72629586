#pragma once
// The three ports through which the scripture service reaches module files. None of the
// reading operations reports a failure: a module that cannot be read gives empty lists.
// Implementations keep no state between calls and may be called from many threads at once;
// every call blocks, so callers run them on the pool for blocking work.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/shared/expected.hpp"
#include "domain/scripture/translation.hpp"
#include "domain/shared/module_file.hpp"
#include "domain/shared/module_install_error.hpp"

namespace orvane::app::scripture {

// One row of a module's books table.
struct RawBook {
    std::string short_name;
    std::string long_name;
    std::optional<std::uint32_t> chapters_count;  // absent when the module gives none
    std::uint32_t book_number = 0;

    bool operator==(const RawBook&) const = default;
};

// One row of a module's verses table; the text keeps its markup.
struct RawVerse {
    std::string text;
    std::uint32_t book_number = 0;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;

    bool operator==(const RawVerse&) const = default;
};

class ModuleStore {
public:
    virtual ~ModuleStore() = default;
    // The installed translations, in the folder's order.
    virtual std::vector<domain::scripture::Translation> list() = 0;
    // The path of the code's module file, or nothing.
    virtual std::optional<std::string> locate(const std::string& code) = 0;
    virtual Expected<domain::scripture::Translation, domain::ModuleInstallError> install(
        const domain::ModuleCode& code, std::string_view bytes, bool overwrite, bool validate) = 0;
    // Nothing, or the text of the failed deletion.
    virtual std::optional<std::string> remove(const std::string& path) = 0;
};

class ScriptureSource {
public:
    virtual ~ScriptureSource() = default;
    // In book-number order.
    virtual std::vector<RawBook> books(const std::string& path) = 0;
    // One chapter in verse order.
    virtual std::vector<RawVerse> verses(const std::string& path, std::uint32_t book_number,
                                         std::uint32_t chapter) = 0;
    // At most `limit` verses whose stored text contains the query.
    virtual std::vector<RawVerse> search(const std::string& path, const std::string& query, std::int64_t limit) = 0;
};

class ModuleArchive {
public:
    virtual ~ModuleArchive() = default;
    // The Bible database inside a ZIP archive, or the text saying why there is none.
    virtual Expected<std::string, std::string> extract_database(std::string_view archive) = 0;
};

}  // namespace orvane::app::scripture
