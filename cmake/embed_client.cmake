# Generates a C++ source that assembles every file of the client folder into the binary's
# read-only data with .incbin, plus the ordered table of their paths.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CLIENT_DIR} ${CLIENT_DIR}/*)
list(SORT files)
set(asm "")
set(decls "")
set(table "")
set(i 0)
foreach(rel IN LISTS files)
  set(sym "orvane_client_file_${i}")
  string(APPEND asm
    "asm(\".section .rodata\\n.balign 16\\n.global ${sym}\\n.hidden ${sym}\\n${sym}:\\n"
    ".incbin \\\"${CLIENT_DIR}/${rel}\\\"\\n.global ${sym}_end\\n.hidden ${sym}_end\\n${sym}_end:\\n.byte 0\\n.previous\");\n")
  string(APPEND decls "extern \"C\" const char ${sym}[];\nextern \"C\" const char ${sym}_end[];\n")
  string(APPEND table "    {\"${rel}\", ${sym}, ${sym}_end},\n")
  math(EXPR i "${i} + 1")
endforeach()
if(i EQUAL 0)
  set(table "    {nullptr, nullptr, nullptr},\n")
endif()
file(WRITE ${OUTPUT}.new
"// Generated from the client folder at build time; do not edit.
#include \"host/client/embedded_files.hpp\"

${asm}
${decls}
namespace orvane::host::client {
namespace {
struct Entry { const char* path; const char* begin; const char* end; };
const Entry kEntries[] = {
${table}};
}  // namespace

std::vector<EmbeddedFile> embedded_files() {
    std::vector<EmbeddedFile> out;
    for (const auto& e : kEntries) {
        if (e.path == nullptr) continue;
        out.push_back({e.path, std::string_view(e.begin, static_cast<std::size_t>(e.end - e.begin))});
    }
    return out;
}
}  // namespace orvane::host::client
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
