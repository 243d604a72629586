#pragma once
// Rules for everything that names or classifies a module file (songbook collections and Bible
// modules): validated module names and codes, the kind read from a file name's suffixes, file
// name stems, the header tests that tell a ZIP archive from an SQLite database, and the two
// rules on download addresses. Pure functions of their arguments; safe on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orvane::domain {

// A module name that passed `parse`: 1 to 64 characters, no leading full stop, no "..", no
// path separator, only letters, numbers, the space and ' ( ) + - . _ ’. Safe as a file name.
class ModuleName {
public:
    // The name, or the Russian text that says why it is refused.
    static std::variant<ModuleName, std::string> parse(std::string_view text);

    const std::string& text() const { return text_; }
    bool operator==(const ModuleName&) const = default;

private:
    explicit ModuleName(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The code of a Bible module, under the module name rules; stored as "{code}.SQLite3".
class ModuleCode {
public:
    static std::variant<ModuleCode, std::string> stem(std::string_view text);

    const std::string& text() const { return text_; }
    std::string file_name() const { return text_ + ".SQLite3"; }
    bool operator==(const ModuleCode&) const = default;

private:
    explicit ModuleCode(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

enum class ModuleKind : std::uint8_t {
    Bible = 0,
    Songbook = 1,
    Commentaries = 2,
    Dictionary = 3,
    Devotions = 4,
    Bundle = 5,
    Subheadings = 6,
    CrossReferences = 7,
    Plan = 8,
};

struct StrippedSuffix {
    std::string rest;                 // the name less the suffix, its case kept
    std::optional<ModuleKind> kind;   // what the suffix says, if anything
};

// Strips one container suffix (".bbl.mybible", ".sng.sqlite3", ".mybible", ".sqlite3",
// ".sqlite", ".bbli", ".zip", matched without ASCII case); none when the name has none.
std::optional<StrippedSuffix> strip_module_file_suffix(std::string_view name);

// The kind and stem of a module file name: the last path segment less every container suffix
// (the innermost kind-setting one decides), then less one content suffix (".songbook",
// ".commentaries" and the like), which sets the kind over everything else.
std::pair<ModuleKind, std::string> module_kind_and_stem(std::string_view file_name);

// The code proposed for an uploaded file: one container suffix off, else the text before the
// last full stop (not a leading one), else the whole last path segment.
std::string module_stem_from_file_name(std::string_view file_name);

// The four bytes of a ZIP local file header.
bool is_zip_header(std::string_view bytes);
// The 16-byte SQLite header "SQLite format 3\0".
bool is_sqlite_header(std::string_view bytes);

// An http or https address (scheme in any case) with a non-empty authority that holds no user
// information, and no white space or control character anywhere.
bool allowed_download_url(std::string_view address);
// The same address with the other of http and https, the new scheme in lower case.
std::optional<std::string> alternate_scheme_url(std::string_view address);

}  // namespace orvane::domain
