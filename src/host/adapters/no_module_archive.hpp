#pragma once
// Until the ZIP module reader lands (the ZIP reader issue), the archive port finds no songbook
// database in any archive. Only the registry download unpacks archives; uploads never do.
#include <string>
#include <string_view>

#include "application/songbook/ports.hpp"

namespace orvane::host::adapters {

inline constexpr std::string_view kNoSongbookInArchive = "В архиве нет базы сборника песен (.sng.sqlite3)";

class NoModuleArchive final : public app::songbook::SongbookArchive {
public:
    app::Expected<std::string, std::string> extract_songbook_database(std::string_view) override {
        return app::fail(std::string(kNoSongbookInArchive));
    }
};

}  // namespace orvane::host::adapters
