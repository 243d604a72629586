// The MyBible reader on module files of any bytes: books, verses, search, info and validation
// give lists or refusals, never a crash, a hang or a changed file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "infrastructure/scripture/sqlite_scripture_source.hpp"

namespace {

// One file per process, rewritten for every input; its folder goes when the process ends.
struct ScratchModule {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orvane-fuzz-bible-" + std::to_string(::getpid()));
    std::filesystem::path file = dir / "M.SQLite3";
    ScratchModule() { std::filesystem::create_directories(dir); }
    ~ScratchModule() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::filesystem::path& module_path() {
    static const ScratchModule scratch;
    return scratch.file;
}

void remove_side_files(const std::filesystem::path& path) {
    std::error_code ec;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace scripture = orvane::infra::scripture;
    const auto& path = module_path();
    remove_side_files(path);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

    scripture::SqliteScriptureSource source;
    auto books = source.books(path.string());
    for (std::uint32_t book : {10u, 500u}) (void)source.verses(path.string(), book, 1);
    if (!books.empty()) (void)source.verses(path.string(), books.front().book_number, 1);
    if (source.search(path.string(), "a", 10).size() > 10) std::abort();
    (void)source.search(path.string(), "", 3);
    (void)scripture::read_module_info(path);
    auto verdict = scripture::validate_bible_module(path);
    if (!verdict && verdict.error().empty()) std::abort();  // a refusal always says why

    std::ifstream in(path, std::ios::binary);
    std::string after{std::istreambuf_iterator<char>(in), {}};
    if (after != bytes) std::abort();  // reading never writes the module
    return 0;
}
