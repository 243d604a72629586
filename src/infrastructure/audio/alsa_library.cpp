/*
 * Fills the ALSA function table from the opened library, then installs an empty error handler
 * through that table, so the lookups come first.
 */
#include "infrastructure/audio/alsa_library.hpp"

namespace orvane::infra::audio {

namespace {
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

std::optional<std::string> resolve(const platform::SharedLibrary& library, AlsaApi& api) {
    ORVANE_ALSA_FUNCTIONS(ORVANE_RESOLVE_FUNCTION)
    api.snd_lib_error_set_handler(&ignore_alsa_error);
    return std::nullopt;
}

}  // namespace orvane::infra::audio
