#include "infrastructure/audio/alsa_pcm.hpp"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <utility>
#include <mutex>

namespace orvane::infra::audio {

namespace {

snd_pcm_stream_t stream_of(Direction d) {
    return d == Direction::Capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
}

void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
    void operator()(snd_pcm_t* p) const { snd_pcm_close(p); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

PcmHandle open_pcm(const std::string& name, Direction direction) {
    quiet_alsa_diagnostics();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), stream_of(direction), SND_PCM_NONBLOCK) < 0) return nullptr;
    return PcmHandle(pcm);
}

std::optional<std::string> hint_text(void* hint, const char* key) {
    char* value = snd_device_name_get_hint(hint, key);
    if (!value) return std::nullopt;
    std::string out(value);
    std::free(value);
    return out;
}

}  // namespace

void quiet_alsa_diagnostics() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&ignore_alsa_error); });
}

std::vector<PcmHint> pcm_hints() {
    quiet_alsa_diagnostics();
    std::vector<PcmHint> out;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return out;
    for (void** h = hints; *h; ++h) {
        auto name = hint_text(*h, "NAME");
        if (!name || name->empty()) continue;
        PcmHint hint;
        hint.name = std::move(*name);
        hint.description = hint_text(*h, "DESC");
        if (auto io = hint_text(*h, "IOID")) {
            hint.input = *io == "Input";
            hint.output = *io == "Output";
        }
        out.push_back(std::move(hint));
    }
    snd_device_name_free_hint(hints);
    return out;
}

std::optional<PcmConfig> default_config(const std::string& name, Direction direction) {
    auto pcm = open_pcm(name, direction);
    if (!pcm) return std::nullopt;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm.get(), hw) < 0) return std::nullopt;

    PcmConfig config;
    const std::pair<snd_pcm_format_t, SampleFormat> preferred[] = {
        {SND_PCM_FORMAT_S16, SampleFormat::S16},
        {SND_PCM_FORMAT_FLOAT, SampleFormat::F32},
        {SND_PCM_FORMAT_U16, SampleFormat::U16},
    };
    bool found = false;
    for (auto [alsa_format, format] : preferred) {
        if (snd_pcm_hw_params_test_format(pcm.get(), hw, alsa_format) == 0) {
            config.format = format;
            config.format_name = snd_pcm_format_name(alsa_format);
            found = true;
            break;
        }
    }
    if (!found) {
        config.format = SampleFormat::Other;
        for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f) {
            if (snd_pcm_hw_params_test_format(pcm.get(), hw, static_cast<snd_pcm_format_t>(f)) == 0) {
                const char* n = snd_pcm_format_name(static_cast<snd_pcm_format_t>(f));
                config.format_name = n ? n : "unknown";
                break;
            }
        }
    }

    unsigned min_ch = 0, max_ch = 0;
    if (snd_pcm_hw_params_get_channels_min(hw, &min_ch) < 0 || snd_pcm_hw_params_get_channels_max(hw, &max_ch) < 0)
        return std::nullopt;
    config.channels = min_ch > 2 ? min_ch : (max_ch < 2 ? max_ch : 2);

    unsigned min_rate = 0, max_rate = 0;
    int dir = 0;
    if (snd_pcm_hw_params_get_rate_min(hw, &min_rate, &dir) < 0 || snd_pcm_hw_params_get_rate_max(hw, &max_rate, &dir) < 0)
        return std::nullopt;
    if (snd_pcm_hw_params_test_rate(pcm.get(), hw, 48000, 0) == 0)
        config.rate = 48000;
    else if (snd_pcm_hw_params_test_rate(pcm.get(), hw, 44100, 0) == 0)
        config.rate = 44100;
    else
        config.rate = max_rate < 48000 ? max_rate : min_rate;
    return config;
}

std::optional<std::string> default_device(Direction direction) {
    if (!open_pcm("default", direction)) return std::nullopt;
    return std::string("default");
}

}  // namespace orvane::infra::audio
