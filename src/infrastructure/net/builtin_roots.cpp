#include "infrastructure/net/http_fetcher.hpp"

// The bundle file is named by the build (ORVANE_CA_BUNDLE) and assembled into read-only data,
// so the program checks servers against the roots it was built with, not the machine's store.
asm(".section .rodata\n.balign 16\n.global orvane_ca_bundle\n.hidden orvane_ca_bundle\norvane_ca_bundle:\n"
    ".incbin \"" ORVANE_CA_BUNDLE "\"\n.global orvane_ca_bundle_end\n.hidden orvane_ca_bundle_end\n"
    "orvane_ca_bundle_end:\n.byte 0\n.previous");
extern "C" const char orvane_ca_bundle[];
extern "C" const char orvane_ca_bundle_end[];

namespace orvane::infra::net {

std::string_view builtin_root_certificates() {
    return {orvane_ca_bundle, static_cast<std::size_t>(orvane_ca_bundle_end - orvane_ca_bundle)};
}

}  // namespace orvane::infra::net
