// The registry document reader: any bytes from the registry server, decoded the lossy way the
// fetch decodes them, then read as entries and turned into the listings of both routes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "domain/host/text.hpp"
#include "domain/scripture/registry.hpp"
#include "domain/songbook/registry_records.hpp"
#include "host/adapters/scripture/registry_client.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto entries = orvane::host::adapters::parse_entries(orvane::domain::host::lossy_utf8(bytes));
    if (entries) {
        (void)orvane::domain::scripture::RegistryModules::from_entries(*entries, {"kjv"});
        (void)orvane::domain::songbook::songbook_registry_records(*entries, {"songs"});
    }
    return 0;
}
