#pragma once
// A whole file mapped read-only into memory, so a large upload body is read in place instead of
// being copied into the heap.
#include <filesystem>
#include <string>
#include <string_view>

#include "application/shared/expected.hpp"

namespace orvane::infra::fs {

class MappedFile {
public:
    // Maps the file as it is now; an empty file maps to an empty view. The failure is the
    // system's error text.
    static app::Expected<MappedFile, std::string> open(const std::filesystem::path& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Valid while this object lives.
    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}
    void release();

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace orvane::infra::fs
