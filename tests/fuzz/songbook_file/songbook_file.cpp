// An uploaded songbook file's contents: any bytes, put where an install puts its temporary file,
// pass or fail the songbook test and read as a collection or as nothing, never crashing SQLite's
// reader of an outside file, and leave no file beside them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "infrastructure/songbook/sqlite_songbook.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    namespace sb = orvane::infra::songbook;
    std::string pattern = (fs::temp_directory_path() / "orvane-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 0;
    const fs::path dir = pattern;
    const auto file = dir / "t.sng.sqlite3";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    sb::SqliteSongbook book([dir] { return dir; }, [](std::string_view) { return true; });
    (void)sb::SqliteSongbook::validate_module(file);
    (void)book.describe(file, "t", "t.sng.sqlite3", orvane::infra::sqlite::Access::Immutable);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (entries != 1) std::abort();
    return 0;
}
