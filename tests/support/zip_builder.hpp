#pragma once
// ZIP archives for tests, fuzz seeds and benchmarks, written record by record over zlib's raw
// deflate so a test can bend any field: a data descriptor, a wrong CRC, another method, the
// ZIP64 marker values, offsets past the end, a comment that holds the end signature.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

struct ZipEntry {
    std::string name;
    std::string data;           // the uncompressed content
    std::uint16_t method = 8;   // 0 stored, 8 deflated; other numbers are written as stored bytes
    bool data_descriptor = false;  // sizes and CRC zero in the local header, a descriptor after the data
    // Overrides of the central header's fields, written as given.
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> compressed_size;
    std::optional<std::uint32_t> uncompressed_size;
    std::optional<std::uint32_t> local_offset;
    // Cut the compressed data to this many bytes (a stream that ends early).
    std::optional<std::size_t> truncate_to;
};

inline std::string raw_deflate(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline std::uint32_t crc_of(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

class ZipBuilder {
public:
    ZipBuilder& add(ZipEntry entry) {
        entries_.push_back(std::move(entry));
        return *this;
    }
    ZipBuilder& add(std::string name, std::string data, std::uint16_t method = 8) {
        return add(ZipEntry{std::move(name), std::move(data), method});
    }
    ZipBuilder& comment(std::string text) {
        comment_ = std::move(text);
        return *this;
    }
    // Overrides of the end record's central directory offset and record count.
    ZipBuilder& directory_offset(std::uint32_t offset) {
        directory_offset_ = offset;
        return *this;
    }
    ZipBuilder& record_count(std::uint16_t count) {
        record_count_ = count;
        return *this;
    }

    std::string build() const {
        std::string out, central;
        for (const auto& e : entries_) {
            std::string stored = e.method == 8 ? raw_deflate(e.data) : e.data;
            if (e.truncate_to && *e.truncate_to < stored.size()) stored.resize(*e.truncate_to);
            auto crc = e.crc.value_or(crc_of(e.data));
            auto csize = e.compressed_size.value_or(static_cast<std::uint32_t>(stored.size()));
            auto usize = e.uncompressed_size.value_or(static_cast<std::uint32_t>(e.data.size()));
            auto offset = static_cast<std::uint32_t>(out.size());
            std::uint16_t flags = e.data_descriptor ? 0x0008 : 0;

            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, flags);
            put16(out, e.method);
            put32(out, 0);  // time and date
            put32(out, e.data_descriptor ? 0 : crc);
            put32(out, e.data_descriptor ? 0 : static_cast<std::uint32_t>(stored.size()));
            put32(out, e.data_descriptor ? 0 : static_cast<std::uint32_t>(e.data.size()));
            put16(out, static_cast<std::uint16_t>(e.name.size()));
            put16(out, 0);
            out += e.name;
            out += stored;
            if (e.data_descriptor) {
                put32(out, 0x08074b50);
                put32(out, crc);
                put32(out, static_cast<std::uint32_t>(stored.size()));
                put32(out, static_cast<std::uint32_t>(e.data.size()));
            }

            put32(central, 0x02014b50);
            put16(central, 20);
            put16(central, 20);
            put16(central, flags);
            put16(central, e.method);
            put32(central, 0);
            put32(central, crc);
            put32(central, csize);
            put32(central, usize);
            put16(central, static_cast<std::uint16_t>(e.name.size()));
            put16(central, 0);  // extra
            put16(central, 0);  // comment
            put16(central, 0);  // disk
            put16(central, 0);  // internal attributes
            put32(central, 0);  // external attributes
            put32(central, e.local_offset.value_or(offset));
            central += e.name;
        }
        auto directory_at = static_cast<std::uint32_t>(out.size());
        out += central;
        auto count = record_count_.value_or(static_cast<std::uint16_t>(entries_.size()));
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, count);
        put16(out, count);
        put32(out, static_cast<std::uint32_t>(central.size()));
        put32(out, directory_offset_.value_or(directory_at));
        put16(out, static_cast<std::uint16_t>(comment_.size()));
        out += comment_;
        return out;
    }

private:
    static void put16(std::string& out, std::uint16_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    }
    static void put32(std::string& out, std::uint32_t v) {
        put16(out, static_cast<std::uint16_t>(v & 0xffff));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }

    std::vector<ZipEntry> entries_;
    std::string comment_;
    std::optional<std::uint32_t> directory_offset_;
    std::optional<std::uint16_t> record_count_;
};

}  // namespace orvane::test
