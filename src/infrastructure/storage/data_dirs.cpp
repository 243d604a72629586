/*
 * Turns environment variables, fixed paths and the executable's own location into the folders for
 * data, seeds and media. The lookup helpers give none for a source that cannot be used, and
 * `data_dir` and `seed_dir` rank what is left. The media functions take the chosen data directory
 * as an argument and fall back to a subfolder of it when a setting is unusable. Nothing is cached,
 * and file system errors end as false or none, not as exceptions.
 */
#include "infrastructure/storage/data_dirs.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

#include "domain/host/text.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::storage {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "orvane";
constexpr const char* kSystemSeedDir = "/usr/share/orvane/seed";
constexpr const char* kFallbackDataDir = "server/data";

// The file system answers a status query (symbolic links followed); the kind is not checked.
bool answers_status(const stdfs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

bool is_dir(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::is_directory(p, ec);
}

// Created with its parents, or already a directory.
bool ensure_dir(const stdfs::path& p) {
    // The return value is false both for a folder that already exists and for a failure, so only
    // the error code tells them apart.
    std::error_code ec;
    stdfs::create_directories(p, ec);
    return !ec;
}

// Matches "C:\Media" and "C:/Media", but not the two characters "C:". On Linux such text is a
// legal relative path, and creating it would put a folder of that name in the working directory.
bool is_drive_letter_path(std::string_view text) {
    if (text.size() < 3) return false;
    char letter = text[0];
    bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return ascii_letter && text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

void fill_default(const stdfs::path& data_dir, std::string& value, const char* name) {
    // The call also creates the folder: with data directory "/srv/d" and name "audio", a blank
    // value becomes "/srv/d/audio".
    if (domain::is_blank(value) || is_drive_letter_path(value))
        value = domain::host::lossy_utf8(default_media_dir(data_dir, name).string());
}

}  // namespace

std::optional<stdfs::path> env_dir(const char* name) {
    const char* raw = std::getenv(name);
    if (!raw) return std::nullopt;
    std::string_view text(raw);
    if (!infra::fs::is_valid_utf8(text)) return std::nullopt;
    auto trimmed = domain::trim_unicode(text);
    if (trimmed.empty()) return std::nullopt;
    return stdfs::path(std::string(trimmed));
}

std::optional<stdfs::path> system_data_dir() {
    std::optional<stdfs::path> base;
    // A relative XDG_DATA_HOME counts as unset: with "share" there and HOME "/srv/u", the result
    // is "/srv/u/.local/share/orvane".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && stdfs::path(xdg).is_absolute()) {
        base = stdfs::path(xdg);
    } else if (const char* home = std::getenv("HOME")) {
        base = stdfs::path(home) / ".local/share";
    }
    if (!base) return std::nullopt;
    return *base / kAppFolder;
}

std::optional<stdfs::path> executable_sibling_dir(const std::string& name) {
    std::error_code ec;
    // The link leads to the binary itself, so the result does not depend on the working directory.
    auto exe = stdfs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return std::nullopt;
    return exe.parent_path() / name;
}

stdfs::path data_dir() {
    auto from_env = env_dir("ORVANE_DATA_DIR");

    std::optional<stdfs::path> local;
    if (answers_status("server/data"))
        local = stdfs::path("server/data");
    else if (answers_status("data"))
        local = stdfs::path("data");

    auto system = system_data_dir();
    if (system && !is_dir(*system)) system.reset();

    auto beside_exe = executable_sibling_dir("data");
    // This may create the folder even when an earlier candidate is returned below.
    if (beside_exe && !ensure_dir(*beside_exe)) beside_exe.reset();

    // Returned without a check, so a folder that does not exist yet is still chosen.
    if (from_env) return *from_env;
    if (local) return *local;
    if (system) return *system;
    if (beside_exe) return *beside_exe;
    return stdfs::path(kFallbackDataDir);
}

std::optional<stdfs::path> seed_dir() {
    auto system = system_data_dir();
    std::optional<stdfs::path> candidates[] = {
        env_dir("ORVANE_SEED_DIR"),
        executable_sibling_dir("seed"),
        stdfs::path(kSystemSeedDir),
        system ? std::optional(*system / "seed") : std::nullopt,
    };
    // Array order is the precedence. Unlike in `data_dir`, a variable naming a missing folder is
    // passed over.
    for (auto& candidate : candidates)
        if (candidate && is_dir(*candidate)) return candidate;
    return std::nullopt;
}

stdfs::path default_media_dir(const stdfs::path& data_dir, const std::string& name) {
    auto dir = data_dir / name;
    (void)ensure_dir(dir);
    return dir;
}

stdfs::path resolve_media_dir(const stdfs::path& data_dir, const std::string& configured, const std::string& name) {
    auto trimmed = domain::trim_unicode(configured);
    if (trimmed.empty() || is_drive_letter_path(trimmed)) return default_media_dir(data_dir, name);
    // A relative setting is resolved against the working directory, not the data directory.
    stdfs::path dir{std::string(trimmed)};
    if (ensure_dir(dir)) return dir;
    return default_media_dir(data_dir, name);
}

void resolve_default_media_dirs(const stdfs::path& data_dir, std::string& audio_directory,
                                std::string& recordings_directory) {
    fill_default(data_dir, audio_directory, "audio");
    fill_default(data_dir, recordings_directory, "recordings");
}

}  // namespace orvane::infra::storage
