#pragma once
// Points ALSA at a configuration the test writes, never at the machine's sound devices. ALSA
// reads the file again whenever the variable names another one.
#include <cstdlib>
#include <string>

#include "infrastructure/temp_dir.hpp"

namespace orvane::test {

class AlsaConfig {
public:
    explicit AlsaConfig(const std::string& text = "") {
        write_file(dir_ / "asound.conf", text);
        ::setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
    }
    ~AlsaConfig() { ::setenv("ALSA_CONFIG_PATH", "/dev/null", 1); }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
};

// A capture PCM "name" that reads the raw samples of `infile` (no pacing) with `channels`.
inline std::string file_input_pcm(const std::string& name, const std::filesystem::path& infile, unsigned channels,
                                  const std::string& description) {
    std::string bindings;
    for (unsigned c = 0; c < channels; ++c)
        bindings += std::to_string(c) + " { slave a; channel " + std::to_string(c) + " } ";
    return "pcm." + name + "_slave { type multi; slaves.a { pcm { type null } channels " + std::to_string(channels) +
           " } bindings { " + bindings + "} }\n" + "pcm." + name + " { type file; slave.pcm \"" + name +
           "_slave\"; file \"/dev/null\"; infile \"" + infile.string() + "\"; format \"raw\"; hint { show on; description \"" +
           description + "\" } }\n";
}

}  // namespace orvane::test
