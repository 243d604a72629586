/*
 * Answers questions about ALSA devices without keeping one open: it lists the device hints, works
 * out a default configuration and checks whether the default device opens. Each call first gets
 * the function table from the library and gives an empty result when there is none. Devices are
 * opened through a handle that closes them when the call ends.
 */
#include "infrastructure/audio/alsa_pcm.hpp"

#include <cstdlib>
#include <memory>
#include <utility>

namespace orvane::infra::audio {

namespace {

snd_pcm_stream_t stream_of(Direction d) {
    return d == Direction::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

// unique_ptr skips its deleter for a null pointer, so a failed open closes nothing. The table must
// outlive the handle; callers declare `api` before the handle, so it is released last.
struct PcmCloser {
    const AlsaApi* alsa;
    void operator()(snd_pcm_t* p) const { alsa->snd_pcm_close(p); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// Non-blocking mode makes a busy device fail at once instead of holding the caller until it is
// free.
PcmHandle open_pcm(const AlsaApi& alsa, const std::string& name, Direction direction) {
    snd_pcm_t* pcm = nullptr;
    if (alsa.snd_pcm_open(&pcm, name.c_str(), stream_of(direction), SND_PCM_NONBLOCK) < 0)
        return PcmHandle(nullptr, PcmCloser{&alsa});
    return PcmHandle(pcm, PcmCloser{&alsa});
}

// ALSA allocates the text with malloc and hands it over, so it is copied and then freed here. None
// means the hint lacks this key.
std::optional<std::string> hint_text(const AlsaApi& alsa, void* hint, const char* key) {
    char* value = alsa.snd_device_name_get_hint(hint, key);
    if (!value) return std::nullopt;
    std::string out(value);
    std::free(value);
    return out;
}

}  // namespace

std::vector<PcmHint> pcm_hints(AlsaLibrary& library) {
    std::vector<PcmHint> out;
    auto api = library.api();
    if (!api) return out;
    const AlsaApi& alsa = **api;
    void** hints = nullptr;
    // Card -1 asks for the hints of all cards; the returned array ends with a null pointer.
    if (alsa.snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return out;
    for (void** h = hints; *h; ++h) {
        auto name = hint_text(alsa, *h, "NAME");
        if (!name || name->empty()) continue;
        PcmHint hint;
        hint.name = std::move(*name);
        hint.description = hint_text(alsa, *h, "DESC");
        // Without an IOID both flags keep their default of true. With "Input" only input stays
        // true.
        if (auto io = hint_text(alsa, *h, "IOID")) {
            hint.input = *io == "Input";
            hint.output = *io == "Output";
        }
        out.push_back(std::move(hint));
    }
    alsa.snd_device_name_free_hint(hints);
    return out;
}

std::optional<PcmConfig> default_config(AlsaLibrary& library, const std::string& name, Direction direction) {
    auto api = library.api();
    if (!api) return std::nullopt;
    const AlsaApi& alsa = **api;
    auto pcm = open_pcm(alsa, name, direction);
    if (!pcm) return std::nullopt;
    HwParams params(alsa);
    snd_pcm_hw_params_t* hw = params.get();
    // Fills the set with everything the device can do. Nothing below narrows it, so format,
    // channels and rate are each tested on their own and not as a combination.
    if (alsa.snd_pcm_hw_params_any(pcm.get(), hw) < 0) return std::nullopt;

    PcmConfig config;
    const std::pair<snd_pcm_format_t, SampleFormat> preferred[] = {
        {SND_PCM_FORMAT_S16, SampleFormat::S16},
        {SND_PCM_FORMAT_FLOAT, SampleFormat::F32},
        {SND_PCM_FORMAT_U16, SampleFormat::U16},
    };
    bool found = false;
    // The first match wins, so the order of the table is the order of preference.
    for (auto [alsa_format, format] : preferred) {
        if (alsa.snd_pcm_hw_params_test_format(pcm.get(), hw, alsa_format) == 0) {
            config.format = format;
            config.format_name = alsa.snd_pcm_format_name(alsa_format);
            found = true;
            break;
        }
    }
    if (!found) {
        config.format = SampleFormat::Other;
        for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f) {
            if (alsa.snd_pcm_hw_params_test_format(pcm.get(), hw, static_cast<snd_pcm_format_t>(f)) == 0) {
                const char* n = alsa.snd_pcm_format_name(static_cast<snd_pcm_format_t>(f));
                config.format_name = n ? n : "unknown";
                break;
            }
        }
    }

    unsigned min_ch = 0, max_ch = 0;
    if (alsa.snd_pcm_hw_params_get_channels_min(hw, &min_ch) < 0 || alsa.snd_pcm_hw_params_get_channels_max(hw, &max_ch) < 0)
        return std::nullopt;
    // A range of 1 to 8 channels gives 2, a device that starts at 8 gives 8, and a mono device
    // gives 1.
    config.channels = min_ch > 2 ? min_ch : (max_ch < 2 ? max_ch : 2);

    unsigned min_rate = 0, max_rate = 0;
    int dir = 0;
    if (alsa.snd_pcm_hw_params_get_rate_min(hw, &min_rate, &dir) < 0 || alsa.snd_pcm_hw_params_get_rate_max(hw, &max_rate, &dir) < 0)
        return std::nullopt;
    if (alsa.snd_pcm_hw_params_test_rate(pcm.get(), hw, 48000, 0) == 0)
        config.rate = 48000;
    else if (alsa.snd_pcm_hw_params_test_rate(pcm.get(), hw, 44100, 0) == 0)
        config.rate = 44100;
    else
        config.rate = max_rate < 48000 ? max_rate : min_rate;
    return config;
}

std::optional<std::string> default_device(AlsaLibrary& library, Direction direction) {
    auto api = library.api();
    // The handle is a temporary that closes the device as soon as the condition is evaluated, so
    // this check does not keep it busy for a later open.
    if (!api || !open_pcm(**api, "default", direction)) return std::nullopt;
    return std::string("default");
}

}  // namespace orvane::infra::audio
