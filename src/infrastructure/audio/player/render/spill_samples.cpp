/*
 * Keeps appended samples in a vector until the next append would pass the byte limit, then moves
 * them to a temporary file and sends that append and later ones there. An open file_ is what tells
 * the two modes apart, and there is no way back to memory. Reads pick their side by the same test,
 * while size_ counts samples in both modes.
 */
#include "infrastructure/audio/player/render/spill_samples.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "infrastructure/fs/os_error.hpp"

namespace orvane::infra::audio::player::render {

namespace {

std::string errno_text() { return fs::os_error_text(std::error_code(errno, std::generic_category())); }

}  // namespace

template <class T>
std::optional<std::string> SpillSamples<T>::append(const T* data, std::size_t count) {
    if (count == 0) return std::nullopt;
    // The total after this append is tested, so the samples move out before the vector could pass
    // the limit. A total exactly equal to the limit still stays in memory.
    if (!file_ && (size_ + count) * sizeof(T) > limit_) {
        if (auto failed = spill()) return failed;
    }
    if (file_) {
        if (auto failed = write_file(data, count)) return failed;
    } else {
        // Grown by hand so the capacity, not only the size, stays within the limit.
        if (memory_.size() + count > memory_.capacity())
            memory_.reserve(std::min(std::max(2 * memory_.capacity(), memory_.size() + count), limit_ / sizeof(T)));
        memory_.insert(memory_.end(), data, data + count);
    }
    size_ += count;
    return std::nullopt;
}

template <class T>
std::optional<std::string> SpillSamples<T>::read(std::size_t first, std::size_t count, T* out) const {
    if (!file_) {
        std::memcpy(out, memory_.data() + first, count * sizeof(T));
        return std::nullopt;
    }
    auto* bytes = reinterpret_cast<char*>(out);
    std::size_t left = count * sizeof(T);
    auto offset = static_cast<off_t>(first * sizeof(T));
    while (left > 0) {
        // pread takes its own offset and leaves the descriptor's position alone, so the next
        // write_file still continues at the end of the data. It may return fewer bytes than asked,
        // hence the loop.
        const ssize_t n = ::pread(file_.get(), bytes, left, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_text();
        if (n == 0) return std::string("the temporary file of the render ended early");
        bytes += n;
        left -= static_cast<std::size_t>(n);
        offset += n;
    }
    return std::nullopt;
}

template <class T>
std::optional<std::string> SpillSamples<T>::spill() {
    const auto path = dir_ / temp_name_;
    // O_EXCL makes the open fail when the name already exists, rather than write into that file.
    fs::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return errno_text();
    ::unlink(path.c_str());
    // Must precede write_file, which writes to file_.
    file_ = std::move(fd);
    if (auto failed = write_file(memory_.data(), memory_.size())) return failed;
    // Swapping with an empty vector releases the capacity; clear() would keep it, and memory_bytes
    // would go on counting it.
    std::vector<T>().swap(memory_);
    return std::nullopt;
}

template <class T>
std::optional<std::string> SpillSamples<T>::write_file(const T* data, std::size_t count) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    std::size_t left = count * sizeof(T);
    while (left > 0) {
        const ssize_t n = ::write(file_.get(), bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno_text();
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

template class SpillSamples<std::int16_t>;
template class SpillSamples<float>;

}  // namespace orvane::infra::audio::player::render
