// The ZIP reader on archives of any bytes, asked for both kinds: an entry or an error text,
// never a crash, an overread or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "infrastructure/scripture/zip_module_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view archive(reinterpret_cast<const char*>(data), size);
    for (auto kind : {orvane::domain::ModuleKind::Bible, orvane::domain::ModuleKind::Songbook}) {
        auto got = orvane::infra::scripture::extract_kind_database(archive, kind);
        if (got && got->size() > orvane::infra::scripture::kMaxModuleBytes) __builtin_trap();
    }
    return 0;
}
