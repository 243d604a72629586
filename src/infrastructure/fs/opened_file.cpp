/*
 * Opens a regular file for reading and hands out the descriptor with its size as one shared
 * object, which closes the descriptor when the last holder lets go.
 */
#include "infrastructure/fs/opened_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "infrastructure/fs/unique_fd.hpp"

namespace orvane::infra::fs {

namespace {
class FdFile final : public app::OpenedFile {
public:
    FdFile(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    int descriptor() const override { return fd_.get(); }
    std::uint64_t size() const override { return size_; }

private:
    UniqueFd fd_;
    std::uint64_t size_;
};
}  // namespace

std::shared_ptr<const app::OpenedFile> open_regular_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return nullptr;
    struct stat st {};
    // Asks the open descriptor, not the path, so type and size describe the same file even if the
    // path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    return std::make_shared<FdFile>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

}  // namespace orvane::infra::fs
