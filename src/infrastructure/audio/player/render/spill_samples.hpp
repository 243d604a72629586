#pragma once
// Interleaved samples of a render, held in memory up to a byte limit and beyond it in a
// temporary file, so a long track costs disk rather than memory. The file is unlinked as soon as
// it is created: it goes away with the object, and with the process should it die.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::audio::player::render {

template <class T>
class SpillSamples {
public:
    // The temporary is created in `dir` under `temp_name` when the limit is first passed.
    SpillSamples(std::filesystem::path dir, std::string temp_name, std::size_t memory_limit_bytes)
        : dir_(std::move(dir)), temp_name_(std::move(temp_name)), limit_(memory_limit_bytes) {}

    // A failure's text (the system's, for the temporary file).
    std::optional<std::string> append(const T* data, std::size_t count);
    // Samples [first, first + count), which must have been appended.
    std::optional<std::string> read(std::size_t first, std::size_t count, T* out) const;

    std::size_t size() const { return size_; }
    bool spilled() const { return static_cast<bool>(file_); }
    // Bytes held in memory now.
    std::size_t memory_bytes() const { return memory_.capacity() * sizeof(T); }

private:
    std::optional<std::string> spill();
    std::optional<std::string> write_file(const T* data, std::size_t count);

    std::filesystem::path dir_;
    std::string temp_name_;
    std::size_t limit_;
    std::vector<T> memory_;
    fs::UniqueFd file_;
    std::size_t size_ = 0;
};

}  // namespace orvane::infra::audio::player::render
