#pragma once
// Finds the one SQLite database of a wanted module kind inside a ZIP archive held in memory.
// Our own reader of the ZIP records; only DEFLATE decoding is zlib's. Every offset and length is
// tested against the archive (in 64 bits) before use and the output's CRC-32 is compared with
// the central header's, so no input, however malformed, gives more than an error text. ZIP64
// records are not read: nothing under the size cap needs them. Stateless; safe on any thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "application/scripture/ports.hpp"
#include "application/songbook/ports.hpp"
#include "application/shared/expected.hpp"
#include "domain/shared/module_file.hpp"

namespace orvane::infra::scripture {

// The largest module that extraction gives, the same as the upload and download caps.
inline constexpr std::uint64_t kMaxModuleBytes = 314'572'800;

// The bytes of the first database entry of `kind`, or the text saying why there is none.
app::Expected<std::string, std::string> extract_kind_database(std::string_view archive, domain::ModuleKind kind);

// An entry's data by its compression method (0 stored, 8 deflated), checked against its CRC-32.
app::Expected<std::string, std::string> inflate_entry(std::uint16_t method, std::string_view data,
                                                      std::uint64_t declared_size, std::uint32_t crc);

// The archive port of both services: Bible modules and songbook collections.
class ZipModuleArchive final : public app::scripture::ModuleArchive, public app::songbook::SongbookArchive {
public:
    app::Expected<std::string, std::string> extract_database(std::string_view archive) override {
        return extract_kind_database(archive, domain::ModuleKind::Bible);
    }
    app::Expected<std::string, std::string> extract_songbook_database(std::string_view archive) override {
        return extract_kind_database(archive, domain::ModuleKind::Songbook);
    }
};

}  // namespace orvane::infra::scripture
