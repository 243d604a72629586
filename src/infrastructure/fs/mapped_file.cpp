/*
 * Maps a regular file read-only and ties the mapping to one owning object. `open` needs the
 * descriptor only while mapping, since a mapping outlives the close of its file. Moves hand the
 * address and size over together, so exactly one object unmaps them.
 */
#include "infrastructure/fs/mapped_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::fs {

app::Expected<MappedFile, std::string> MappedFile::open(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return app::fail(std::string(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return app::fail(std::string(std::strerror(errno)));
    if (!S_ISREG(st.st_mode)) return app::fail(std::string("not a regular file"));
    auto size = static_cast<std::size_t>(st.st_size);
    // `mmap` refuses a length of zero, so an empty file is represented by a null address that
    // `release` skips.
    if (size == 0) return MappedFile(nullptr, 0);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED) return app::fail(std::string(std::strerror(errno)));
    // Parts are read front to back once.
    ::madvise(data, size, MADV_SEQUENTIAL);
    return MappedFile(data, size);
}

// The source is left null and empty, so its destructor unmaps nothing.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // The old mapping has to go first, as its address is overwritten next.
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace orvane::infra::fs
