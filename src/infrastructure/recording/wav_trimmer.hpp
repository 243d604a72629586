#pragma once
// The trimmer of takes: the frames between an in and an out point copied from a WAV file into
// its trimmed copy beside it ("{stem}-trimmed.wav"), in the recording's own format (integer
// samples at their bit depth, or 32-bit floats), with a coarse waveform of the copied part.
// The recording is never changed; the copy is written under "{copy}.tmp" and renamed over the
// copy when it is complete, so a failed trim leaves an earlier copy as it was.
#include <filesystem>
#include <memory>
#include <string>

#include "application/recording/ports.hpp"
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra::recording {

// About this many waveform points are measured, whatever the length.
inline constexpr std::size_t kTrimWaveformPoints = 200;

// The trimmed copy, or the whole human message of a failure. Without libsndfile the recording
// reads as one that cannot be opened.
app::Expected<domain::recording::TrimOutcome, std::string> trim_wav(SndfileLibrary& sndfile,
                                                                    const std::filesystem::path& path,
                                                                    double in_point, double out_point);

class WavTrimmer final : public app::recording::TrackTrimmer {
public:
    explicit WavTrimmer(std::shared_ptr<SndfileLibrary> sndfile) : sndfile_(std::move(sndfile)) {}
    app::Expected<domain::recording::TrimOutcome, domain::recording::TrimError> trim(
        const std::filesystem::path& source, double in_point, double out_point) override;

private:
    std::shared_ptr<SndfileLibrary> sndfile_;
};

}  // namespace orvane::infra::recording
