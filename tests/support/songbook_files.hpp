#pragma once
// Songbook collection files for tests and benchmarks, written with SQL through the SQLite API.
// Header-only so that every test binary (and the benchmarks) can use it.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orvane::test {

// Every table a collection file may have, with an FTS5 full-text table.
inline constexpr const char* kFullSongbookSchema = R"sql(
CREATE TABLE info (name TEXT, value TEXT);
CREATE TABLE categories (id INTEGER PRIMARY KEY, name TEXT NOT NULL, sort_order INTEGER DEFAULT 0);
CREATE TABLE songs (
    id INTEGER PRIMARY KEY, number TEXT, title TEXT, alt_title TEXT, category_id INTEGER, key TEXT,
    default_flow TEXT, sort_number REAL, created_at INTEGER, updated_at INTEGER);
CREATE TABLE song_parts (
    id INTEGER PRIMARY KEY, song_id INTEGER, part_type TEXT, label TEXT, text TEXT, chords_text TEXT,
    sort_order INTEGER);
CREATE VIRTUAL TABLE song_fts USING fts5(song_id UNINDEXED, number, title, alt_title, content);
)sql";

// Runs an SQL script on the file, creating it when missing.
inline void run_sql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string() + ": " + why);
    }
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : "?";
        sqlite3_free(error);
        sqlite3_close(db);
        throw std::runtime_error("SQL failed on " + file.string() + ": " + why);
    }
    sqlite3_close(db);
}

// "songbook_modules/{id}.sng.sqlite3" under the data directory, written with the script.
inline std::filesystem::path write_collection(const std::filesystem::path& data_dir, const std::string& id,
                                              const std::string& sql) {
    auto folder = data_dir / "songbook_modules";
    std::filesystem::create_directories(folder);
    auto file = folder / (id + ".sng.sqlite3");
    run_sql(file, sql);
    return file;
}

// Makes a b-tree page unreadable, so that statements prepare but fail while stepping.
inline void corrupt_table(const std::filesystem::path& file, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::int64_t root = 0, page_size = 0;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) root = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) page_size = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (root < 2 || page_size == 0) throw std::runtime_error("no table " + table);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp((root - 1) * page_size);
    const char garbage = '\x01';  // no b-tree page has this type
    f.write(&garbage, 1);
}

}  // namespace orvane::test
