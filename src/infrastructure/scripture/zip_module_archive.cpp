/*
 * Turns a ZIP archive held in memory into the bytes of one database. extract_kind_database locates
 * the end record, walks the central directory it points to and stops at the first entry whose name
 * fits the wanted kind. That entry's byte range goes to inflate_entry, which copies or
 * decompresses it and compares the checksum. Method, sizes and checksum come from the central
 * header; the local header only tells where the data starts.
 */
#include "infrastructure/scripture/zip_module_archive.hpp"

#include <zlib.h>

#include <algorithm>

#include "domain/shared/text.hpp"
#include "infrastructure/archive/zip_writer.hpp"

namespace orvane::infra::scripture {

namespace {

// Sizes of the fixed parts of the ZIP records, without the variable-length name, extra field and
// comment that follow. A read at a fixed offset needs this many bytes left in the archive.
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLocalHeaderSize = 30;
// zlib is asked for one byte past the cap, so that output above the cap is seen and refused.
constexpr std::uint64_t kInflateLimit = kMaxModuleBytes + 1;

// ZIP numbers are little-endian: bytes 34 12 give 0x1234. Going through unsigned char keeps bytes
// from 0x80 up from sign-extending. The caller must already know that at + 1 lies inside.
std::uint16_t u16(std::string_view b, std::uint64_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t u32(std::string_view b, std::uint64_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Archives made on a Mac carry "__MACOSX/" copies and "._" resource forks beside each file;
// their names end like the module's but they hold no database.
bool is_resource_fork(std::string_view lowered) {
    if (lowered.starts_with("__macosx/") || lowered.find("/__macosx/") != std::string_view::npos) return true;
    auto slash = lowered.find_last_of("/\\");
    auto last = slash == std::string_view::npos ? lowered : lowered.substr(slash + 1);
    return last.starts_with("._");
}

std::string no_entry_text(domain::ModuleKind kind) {
    if (kind == domain::ModuleKind::Bible) return "No primary Bible SQLite database found in archive";
    return "В архиве нет базы сборника песен (.sng.sqlite3)";
}

app::Expected<std::string, std::string> inflate_raw(std::string_view data, std::uint64_t declared_size) {
    std::string out;
    // The declared size is only a hint: it saves regrowth when right, and when false it cannot
    // reserve more than the cap.
    out.reserve(static_cast<std::size_t>(std::min(declared_size, kMaxModuleBytes)));
    z_stream zs{};
    // Negative window bits select raw DEFLATE, as ZIP entries carry no zlib header or trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return app::fail(std::string("Deflate error: ") + "zlib init failed");
    // Declared after the successful init, so inflateEnd runs once on every later return.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&zs};

    // zlib counts in 32 bits: feed the input in chunks that fit.
    constexpr std::size_t kChunk = 1u << 30;
    std::size_t fed = 0;
    char buffer[1 << 16];
    int rc = Z_OK;
    while (true) {
        if (zs.avail_in == 0 && fed < data.size()) {
            auto n = std::min(kChunk, data.size() - fed);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + fed));
            zs.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        auto produced = sizeof buffer - zs.avail_out;
        // Z_BUF_ERROR only says that this call could not progress, so it is not fatal: the next
        // pass supplies more input, or the last test in the loop reports a truncated stream.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return app::fail(std::string("Deflate error: ") + (zs.msg ? zs.msg : zError(rc)));
        // out never exceeds the cap here, so room is at least 1. At 314,572,800 bytes one more
        // still fits, and the size of 314,572,801 is then refused.
        auto room = kInflateLimit - out.size();
        out.append(buffer, std::min<std::uint64_t>(produced, room));
        if (out.size() > kMaxModuleBytes) return app::fail(std::string("Decompressed module exceeds the size limit"));
        if (rc == Z_STREAM_END) break;
        // No progress with all input used: the stream ended before its final block.
        if (produced == 0 && zs.avail_in == 0 && fed == data.size())
            return app::fail(std::string("Deflate error: ") + "unexpected end of compressed data");
    }
    return out;
}

}  // namespace

app::Expected<std::string, std::string> inflate_entry(std::uint16_t method, std::string_view data,
                                                      std::uint64_t declared_size, std::uint32_t crc) {
    std::string out;
    if (method == 0) {
        if (declared_size > kMaxModuleBytes) return app::fail(std::string("Decompressed module exceeds the size limit"));
        out.assign(data);
    } else if (method == 8) {
        auto inflated = inflate_raw(data, declared_size);
        if (!inflated) return inflated;
        out = std::move(*inflated);
    } else {
        return app::fail("Unsupported ZIP compression method: " + std::to_string(method));
    }
    if (infra::archive::crc32_of(out) != crc) return app::fail(std::string("ZIP entry CRC-32 mismatch"));
    return out;
}

app::Expected<std::string, std::string> extract_kind_database(std::string_view archive, domain::ModuleKind kind) {
    const std::uint64_t size = archive.size();
    if (size < kEndRecordSize) return app::fail(std::string("File too small to be a valid ZIP archive"));

    // The highest position wins: a comment holding the signature can be taken for the record.
    std::uint64_t end = size - kEndRecordSize;
    // A record without a comment begins 22 bytes before the end, so a 100-byte archive is searched
    // from 78 downwards; each comment byte puts the record one position lower.
    while (true) {
        if (archive.substr(end, 4) == std::string_view("PK\x05\x06", 4)) break;
        if (end == 0) return app::fail(std::string("Could not find ZIP End of Central Directory"));
        --end;
    }
    const std::uint32_t records = u16(archive, end + 10);
    std::uint64_t p = u32(archive, end + 16);

    for (std::uint32_t i = 0; i < records; ++i) {
        // A directory cut short ends the walk; with no match so far the result is the no-entry
        // text, not a corruption error.
        if (p + kCentralHeaderSize > size) break;
        const std::uint64_t name_len = u16(archive, p + 28);
        if (p + kCentralHeaderSize + name_len > size) break;
        const std::uint16_t method = u16(archive, p + 10);
        const std::uint32_t crc = u32(archive, p + 16);
        const std::uint64_t compressed = u32(archive, p + 20);
        const std::uint64_t uncompressed = u32(archive, p + 24);
        const std::uint64_t extra_len = u16(archive, p + 30);
        const std::uint64_t comment_len = u16(archive, p + 32);
        const std::uint64_t local = u32(archive, p + 42);
        auto lowered = domain::unicode_lower(archive.substr(p + kCentralHeaderSize, name_len));

        bool candidate = (ends_with(lowered, ".sqlite3") || ends_with(lowered, ".bbl.mybible")) &&
                         !is_resource_fork(lowered);
        if (candidate && domain::module_kind_and_stem(lowered).first == kind) {
            // The first match decides: if it fails, its error is returned and later entries are
            // not tried.
            if (local + kLocalHeaderSize > size) return app::fail(std::string("Corrupt ZIP local header offset"));
            // The local name and extra lengths can differ from the central ones, so they are read
            // from the local header: offset 0, name 12 and extra 28 put the data at 70.
            const std::uint64_t data_at =
                local + kLocalHeaderSize + u16(archive, local + 26) + u16(archive, local + 28);
            if (data_at + compressed > size) return app::fail(std::string("Corrupt ZIP compressed data offset"));
            return inflate_entry(method, archive.substr(data_at, compressed), uncompressed, crc);
        }
        p += kCentralHeaderSize + name_len + extra_len + comment_len;
    }
    return app::fail(no_entry_text(kind));
}

}  // namespace orvane::infra::scripture
