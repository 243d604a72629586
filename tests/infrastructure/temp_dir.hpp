/*
 * Gives a test its own folder under the system's temporary directory and helpers to plant, read
 * and list files in it. The folder lives exactly as long as its TempDir object, which cannot be
 * copied, so it is removed once.
 */
#pragma once
// A fresh folder per test, removed afterwards, and small file helpers for assertions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orvane::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, which
        // afterwards holds the real name.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Names of the entries directly in a folder.
inline std::set<std::string> entries(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

inline unsigned permission_bits(const std::filesystem::path& path) {
    // Zeroed first, so a path that cannot be examined gives 0 and matches no expected mode.
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

inline unsigned current_umask() {
    // The mask can only be read by setting it, so it is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace orvane::test
