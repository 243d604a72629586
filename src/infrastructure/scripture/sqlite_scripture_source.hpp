#pragma once
// MyBible modules (SQLite files) read as raw rows: the books, one chapter's verses, a text
// search, the info table and the test that a file is a Bible module. Every operation opens its
// own read-only connection through the guarded opening of outside files, reads and closes it;
// nothing is cached, so a module replaced on disk is read anew by the next call.
//
// A module is outside input. Reading never creates, changes or extends a file (no creation, no
// URI names), checks each cell's size, and refuses values over kMaxValueBytes. A table counts
// only when it is an ordinary table and none of the columns read is a VIRTUAL generated
// column, which would compute its value (of any size) on each read; otherwise it is missing.
// Failures give empty or shorter lists, never errors. Safe on many threads at once.
#include <filesystem>
#include <optional>
#include <string>

#include "application/scripture/ports.hpp"
#include "application/shared/expected.hpp"
#include "infrastructure/sqlite/outside_database.hpp"

namespace orvane::infra::scripture {

// No stored value of a real module comes near this; a longer one fails the read like a
// stepping failure instead of growing the process.
inline constexpr int kMaxValueBytes = 1 << 20;

struct TranslationInfo {
    std::string description;
    std::string language = "ru";
    bool has_apocrypha = false;

    bool operator==(const TranslationInfo&) const = default;
};

// A read-only connection to an existing module file, or nothing.
std::optional<sqlite::Connection> open(const std::filesystem::path& path);
// The info table's "description", "language" and "has_apocrypha"; defaults for what cannot be read.
TranslationInfo read_module_info(const std::filesystem::path& path);
// Success, or the Russian text saying why the file is not a Bible module.
app::Expected<app::Done, std::string> validate_bible_module(const std::filesystem::path& path);

class SqliteScriptureSource final : public app::scripture::ScriptureSource {
public:
    std::vector<app::scripture::RawBook> books(const std::string& path) override;
    std::vector<app::scripture::RawVerse> verses(const std::string& path, std::uint32_t book_number,
                                                 std::uint32_t chapter) override;
    std::vector<app::scripture::RawVerse> search(const std::string& path, const std::string& query,
                                                 std::int64_t limit) override;
};

}  // namespace orvane::infra::scripture
