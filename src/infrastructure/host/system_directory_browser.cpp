/*
 * Lists sub-directories for a folder picker. A blank path gives fixed starting points; any other
 * path is read entry by entry, filtered to visible directories and sorted by a lower-cased key.
 * File system calls use the raw bytes of a name, while the listing and the sort key use its text
 * form, which is valid UTF-8. The case rules come from a locale that the object holds for its
 * whole life, with an ASCII fallback when it could not be created.
 */
#include "infrastructure/host/system_directory_browser.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "domain/host/text.hpp"
#include "domain/shared/text.hpp"

namespace orvane::infra::host {

namespace {

using domain::host::DirectoryEntry;
using domain::host::DirectoryListing;

constexpr const char* kStartingPoints[] = {"/", "/home", "/media", "/mnt"};

// `stat` follows links, so a link to a directory counts and a dangling one does not.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// Decodes without checks, so the text must already be valid UTF-8: a cut-off sequence would be
// read past its end. The first byte alone picks the length. For example, C3 89 gives (3 << 6) | 9
// = 0xC9.
std::vector<std::uint32_t> code_points(std::string_view valid) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < valid.size();) {
        auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(valid[i + k])); };
        std::uint32_t c = b(0);
        if (c < 0x80) {
            out.push_back(c);
            i += 1;
        } else if (c < 0xE0) {
            out.push_back(((c & 0x1F) << 6) | (b(1) & 0x3F));
            i += 2;
        } else if (c < 0xF0) {
            out.push_back(((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F));
            i += 3;
        } else {
            out.push_back(((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F));
            i += 4;
        }
    }
    return out;
}

// The reverse of `code_points`, with the length chosen by the value: 0x3C2 gives CF 82.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The name lower-cased over all of Unicode, for sorting. Besides the one-to-one mappings, the
// two that depend on more than one character: capital I with dot above becomes "i" plus a
// combining dot, and a capital sigma that ends a word becomes the final sigma.
std::string lower_case(std::string_view valid, locale_t unicode) {
    auto cps = code_points(valid);
    auto cased = [&](std::uint32_t c) {
        // Without a locale only ASCII letters count; setting bit 0x20 folds "A" (0x41) onto "a"
        // (0x61).
        return unicode ? (iswupper_l(c, unicode) || iswlower_l(c, unicode)) : ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    };
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        std::uint32_t c = cps[i];
        if (c == 0x130) {
            // CC 87 is the combining dot above, U+0307, in UTF-8.
            out += "i\xCC\x87";
        } else if (c == 0x3A3) {
            // Only the direct neighbours are looked at. The last sigma of "ΟΔΟΣ" has a letter
            // before it and none after, so it becomes 0x3C2; a sigma standing alone becomes 0x3C3.
            bool after_letter = i > 0 && cased(cps[i - 1]);
            bool before_letter = i + 1 < cps.size() && cased(cps[i + 1]);
            append_utf8(out, after_letter && !before_letter ? 0x3C2 : 0x3C3);
        } else if (unicode) {
            append_utf8(out, static_cast<std::uint32_t>(towlower_l(static_cast<wint_t>(c), unicode)));
        } else {
            append_utf8(out, (c >= 'A' && c <= 'Z') ? c + 32 : c);
        }
    }
    return out;
}

std::string join(const std::string& dir, const std::string& name) {
    // Keeps the root from doubling its slash: "/" and "home" give "/home".
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace

SystemDirectoryBrowser::SystemDirectoryBrowser() : unicode_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0))) {}

SystemDirectoryBrowser::~SystemDirectoryBrowser() {
    // The handle is null when `newlocale` failed, and then there is nothing to free.
    if (unicode_) ::freelocale(unicode_);
}

app::Expected<DirectoryListing, app::host::HostError> SystemDirectoryBrowser::list(const std::string& path) {
    DirectoryListing listing;
    if (domain::is_blank(path)) {
        // Here `path` and `parent` of the listing keep their initial values, since the starting
        // points share no folder.
        for (const char* start : kStartingPoints)
            if (is_directory(start)) listing.entries.push_back({start, start});
        return listing;
    }

    listing.path = path;
    listing.parent = domain::host::lossy_utf8(domain::host::path_parent(path));

    struct Found {
        DirectoryEntry entry;
        std::string key;
    };
    std::vector<Found> found;
    // A folder that cannot be opened skips the loop, so the result has its path and parent but no
    // entries.
    if (std::unique_ptr<DIR, DirCloser> dir{::opendir(path.c_str())}) {
        while (const dirent* ent = ::readdir(dir.get())) {
            // Copied at once, because the next `readdir` may overwrite the entry.
            std::string raw = ent->d_name;
            // Drops "." and ".." along with the hidden names.
            if (raw.empty() || raw.front() == '.') continue;
            // Built from the raw bytes: a name that is not valid UTF-8 could no longer be found on
            // disk by its lossy form.
            std::string full = join(path, raw);
            if (!is_directory(full)) continue;
            std::string name = domain::host::lossy_utf8(raw);
            // Computed once per name, not in each comparison of the sort.
            std::string key = lower_case(name, unicode_);
            found.push_back({{std::move(name), domain::host::lossy_utf8(full)}, std::move(key)});
        }
    }
    // Keys compare byte by byte, which for UTF-8 is code point order. Names that differ only in
    // case have equal keys and stay in the order the folder gave them.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
    for (auto& f : found) listing.entries.push_back(std::move(f.entry));
    return listing;
}

}  // namespace orvane::infra::host
