#pragma once
// MyBible module files for tests and benchmarks, written with SQL through the SQLite API.
#include <filesystem>
#include <string>

#include "support/songbook_files.hpp"

namespace orvane::test {

// The three tables a Bible module is read from.
inline constexpr const char* kBibleSchema = R"sql(
CREATE TABLE info (name TEXT, value TEXT);
CREATE TABLE books (book_number NUMERIC, short_name TEXT, long_name TEXT);
CREATE TABLE verses (book_number INTEGER, chapter INTEGER, verse INTEGER, text TEXT);
)sql";

// Writes "bible_modules/{file_name}" in the data directory from the schema and the given rows.
inline std::filesystem::path write_bible_module(const std::filesystem::path& data_dir, const std::string& file_name,
                                                const std::string& sql, bool with_schema = true) {
    auto dir = data_dir / "bible_modules";
    std::filesystem::create_directories(dir);
    auto file = dir / file_name;
    run_sql(file, (with_schema ? std::string(kBibleSchema) : std::string()) + sql);
    return file;
}

}  // namespace orvane::test
