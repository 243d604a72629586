// The trimmer over any bytes as a take's file: a WAV header libsndfile reads (or refuses) and
// the copy of its frames. Any input gives a trimmed copy or a message, never a crash, and a
// failure leaves no file behind.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "infrastructure/recording/wav_trimmer.hpp"

namespace {

// One scratch folder per process, removed when it ends.
struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-fuzz-wav-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    static orvane::infra::recording::SndfileLibrary sndfile;
    const auto take = scratch.dir / "take.wav";
    const auto copy = scratch.dir / "take-trimmed.wav";
    {
        std::ofstream out(take, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    // The points come from the input's first bytes, so that ranges vary with it.
    const double in = size > 0 ? data[0] / 1000.0 : 0.0;
    const double out = size > 1 ? in + data[1] / 100.0 : 1.0;
    auto trimmed = orvane::infra::recording::trim_wav(sndfile, take, in, out);
    if (trimmed) {
        if (!std::filesystem::is_regular_file(copy) || trimmed->duration <= 0.0 || trimmed->waveform.empty())
            std::abort();
        for (double point : trimmed->waveform)
            if (!(point >= 0.0 && point <= 1.0)) std::abort();
    } else if (trimmed.error().empty() || std::filesystem::exists(copy) ||
               std::filesystem::exists(scratch.dir / "take-trimmed.wav.tmp")) {
        std::abort();
    }
    return 0;
}
