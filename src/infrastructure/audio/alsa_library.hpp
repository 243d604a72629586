#pragma once
// ALSA, opened when a device is first listed or opened instead of when the server starts.
#include <alsa/asoundlib.h>

#include <optional>
#include <string>
#include <vector>

#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::audio {

// Every ALSA function the audio adapters call. A call added there is added here.
#define ORVANE_ALSA_FUNCTIONS(X)              \
    X(snd_strerror)                           \
    X(snd_lib_error_set_handler)              \
    X(snd_device_name_hint)                   \
    X(snd_device_name_get_hint)               \
    X(snd_device_name_free_hint)              \
    X(snd_pcm_open)                           \
    X(snd_pcm_close)                          \
    X(snd_pcm_set_params)                     \
    X(snd_pcm_prepare)                        \
    X(snd_pcm_start)                          \
    X(snd_pcm_state)                          \
    X(snd_pcm_wait)                           \
    X(snd_pcm_readi)                          \
    X(snd_pcm_writei)                         \
    X(snd_pcm_recover)                        \
    X(snd_pcm_format_name)                    \
    X(snd_pcm_hw_params_sizeof)               \
    X(snd_pcm_hw_params)                      \
    X(snd_pcm_hw_params_any)                  \
    X(snd_pcm_hw_params_test_format)          \
    X(snd_pcm_hw_params_test_rate)            \
    X(snd_pcm_hw_params_get_channels_min)     \
    X(snd_pcm_hw_params_get_channels_max)     \
    X(snd_pcm_hw_params_get_rate_min)         \
    X(snd_pcm_hw_params_get_rate_max)         \
    X(snd_pcm_hw_params_get_period_size)      \
    X(snd_pcm_hw_params_set_access)           \
    X(snd_pcm_hw_params_set_format)           \
    X(snd_pcm_hw_params_set_channels)         \
    X(snd_pcm_hw_params_set_rate_near)        \
    X(snd_pcm_hw_params_set_buffer_time_near) \
    X(snd_pcm_hw_params_set_period_time_near)

// The table; its library is opened by the soname of ALSA's library, the same since 1.0.
// Its resolve also keeps ALSA's own diagnostics off standard error: our callers log what
// matters.
ORVANE_FUNCTION_TABLE(AlsaApi, ORVANE_ALSA_FUNCTIONS, "libasound.so.2", "ALSA",
                      "orvane_infrastructure::audio::alsa", "no audio device can be listed or opened");

// Loaded once; without it no device is listed and opening one fails with the loader's text.
using AlsaLibrary = platform::LazyLibrary<AlsaApi>;

// Zeroed room for one set of hardware parameters (what snd_pcm_hw_params_alloca gives).
class HwParams {
public:
    explicit HwParams(const AlsaApi& alsa) : bytes_(alsa.snd_pcm_hw_params_sizeof()) {}
    snd_pcm_hw_params_t* get() { return reinterpret_cast<snd_pcm_hw_params_t*>(bytes_.data()); }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace orvane::infra::audio
