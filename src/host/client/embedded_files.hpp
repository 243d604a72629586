#pragma once
#include <string_view>
#include <vector>

namespace orvane::host::client {

// One file of the built-in web client, its bytes in the program's read-only data.
struct EmbeddedFile {
    std::string_view path;  // relative, forward slashes
    std::string_view bytes;
};

// The built-in table, in path order. Generated at build time from the client folder.
std::vector<EmbeddedFile> embedded_files();

}  // namespace orvane::host::client
