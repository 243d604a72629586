/*
 * Cuts a span of frames out of a WAV recording into a sibling file and measures its peaks in the
 * same pass. trim_wav checks the source, turns seconds into frame numbers and lets
 * copy_and_measure stream the blocks, with IntSamples or FloatSamples choosing the libsndfile
 * calls; WavTrimmer::trim wraps a failure message in a TrimError. The order at the end matters:
 * the writer is closed, the descriptor synced and closed, then the temporary file renamed. A
 * failure after that file is created removes it before returning.
 */
#include "infrastructure/recording/wav_trimmer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "domain/recording/naming.hpp"
#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/fs/os_error.hpp"
#include "infrastructure/fs/unique_fd.hpp"
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra::recording {

namespace {

using domain::recording::TrimOutcome;

constexpr const char* kNotFound = "Файл записи не найден";
constexpr const char* kOpenFailed = "Не удалось открыть запись: ";
constexpr const char* kBadRange = "Конец обрезки должен быть позже начала";
constexpr const char* kCreateFailed = "Не удалось создать файл обрезки: ";
constexpr const char* kReadFailed = "Ошибка чтения записи: ";
constexpr const char* kWriteFailed = "Ошибка записи обрезки: ";
constexpr const char* kFinishFailed = "Не удалось завершить файл обрезки: ";
constexpr const char* kSaveFailed = "Не удалось сохранить обрезку: ";

// Frames moved per read and write; the copy streams whatever the length of the take.
constexpr std::size_t kBlockFrames = 4096;

std::string errno_text(int err) { return fs::os_error_text(std::error_code(err, std::generic_category())); }

// Owns one open SNDFILE and closes it on every way out of the scope. Copying is deleted because
// two owners would close the same handle twice. The api is held by reference and must outlive the
// object.
struct SndFile {
    const SndfileApi& sf;
    SNDFILE* file = nullptr;
    SndFile(const SndfileApi& api, SNDFILE* f) : sf(api), file(f) {}
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    ~SndFile() {
        if (file) sf.sf_close(file);
    }
    // Closes now; libsndfile writes the header's sizes here.
    int close() {
        int rc = file ? sf.sf_close(file) : 0;
        file = nullptr;
        return rc;
    }
};

// Integer samples come from libsndfile scaled to 32 bits, so a sample at the file's own depth
// b is s >> (32 - b) and its level |s| / 2^(b-1) equals |s| / 2^31 for every depth.
struct IntSamples {
    using Sample = int;
    static sf_count_t read(const SndfileApi& sf, SNDFILE* f, int* out, sf_count_t frames) {
        return sf.sf_readf_int(f, out, frames);
    }
    static sf_count_t write(const SndfileApi& sf, SNDFILE* f, const int* in, sf_count_t frames) {
        return sf.sf_writef_int(f, in, frames);
    }
    // The sample is widened before its magnitude is taken because -2^31 has no positive
    // counterpart in int; it gives exactly 1.0. A 16-bit sample of 16384 arrives as 1073741824 and
    // gives 0.5.
    static double level(int s) { return static_cast<double>(std::llabs(static_cast<long long>(s))) / 2147483648.0; }
};

// Floats are not scaled, so values beyond 1.0 survive in the copy; only the waveform is capped at
// 1.0.
struct FloatSamples {
    using Sample = float;
    static sf_count_t read(const SndfileApi& sf, SNDFILE* f, float* out, sf_count_t frames) {
        return sf.sf_readf_float(f, out, frames);
    }
    static sf_count_t write(const SndfileApi& sf, SNDFILE* f, const float* in, sf_count_t frames) {
        return sf.sf_writef_float(f, in, frames);
    }
    static double level(float s) { return std::fabs(static_cast<double>(s)); }
};

// Copies `frames` frames from the reader's position to the writer and measures the waveform:
// the peak of each group of frames / 200 frames (at least 1), and of the rest when it is not
// silent.
template <class Kind>
app::Expected<std::vector<double>, std::string> copy_and_measure(const SndfileApi& sf, SNDFILE* reader, SNDFILE* writer,
                                                                 int channels, std::uint64_t frames) {
    // For 1000 frames a group is 5 frames, giving 200 points; for 1001 the last frame adds a 201st
    // unless silent. Below 400 frames a group is one frame, so 399 frames give 399 points. The
    // minimum of 1 also keeps the modulo below from dividing by zero.
    const std::uint64_t every = std::max<std::uint64_t>(frames / kTrimWaveformPoints, 1);
    std::vector<double> waveform;
    waveform.reserve(kTrimWaveformPoints + 1);
    double peak = 0.0;
    std::uint64_t done = 0;
    std::vector<typename Kind::Sample> block(kBlockFrames * static_cast<std::size_t>(channels));
    while (done < frames) {
        const auto want = static_cast<sf_count_t>(std::min<std::uint64_t>(kBlockFrames, frames - done));
        const sf_count_t got = Kind::read(sf, reader, block.data(), want);
        // The span was clamped to the declared frame count, so a short read means a read error or
        // less audio than the header promises. Failing here keeps a shortened copy from replacing
        // an earlier one.
        if (got != want) {
            const char* why = sf.sf_error(reader) ? sf.sf_strerror(reader) : "unexpected end of file";
            return app::fail(std::string(kReadFailed) + why);
        }
        if (Kind::write(sf, writer, block.data(), got) != got)
            return app::fail(std::string(kWriteFailed) + sf.sf_strerror(writer));
        // Groups run across block borders: peak and done carry over, so a group of 5000 frames
        // needs at least two reads.
        for (sf_count_t f = 0; f < got; ++f) {
            for (int c = 0; c < channels; ++c) {
                const double level = Kind::level(block[static_cast<std::size_t>(f * channels + c)]);
                if (level > peak) peak = level;  // a level that is not a number leaves the peak
            }
            ++done;
            if (done % every == 0) {
                waveform.push_back(std::min(peak, 1.0));
                peak = 0.0;
            }
        }
    }
    // The waveform is empty here only for zero frames, which gives a single 0.0 point.
    if (peak > 0.0 || waveform.empty()) waveform.push_back(std::min(peak, 1.0));
    return waveform;
}

// round(max(seconds, 0) × rate), halves away from zero, saturating, at most `frames`.
std::uint64_t frame_at(double seconds, double rate, std::uint64_t frames) {
    const double at = std::round(std::max(seconds, 0.0) * rate);
    // 2^64 is the first double too large for the result type, and converting it or infinity would
    // be undefined. The caller has already ruled out NaN. At 44100 Hz, 1.5 seconds gives frame
    // 66150.
    if (at >= 18446744073709551616.0) return frames;
    return std::min(static_cast<std::uint64_t>(at), frames);
}

// Integer PCM up to 32 bits passes through the int path without loss, and 32-bit float through the
// float path. Other encodings, such as 64-bit float or ADPCM, are refused because neither path
// keeps their samples exactly.
bool supported_wav(const SF_INFO& info) {
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) return false;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return true;
        default:
            return false;
    }
}

}  // namespace

app::Expected<TrimOutcome, std::string> trim_wav(SndfileLibrary& sndfile, const std::filesystem::path& path,
                                                 double in_point, double out_point) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return app::fail(std::string(kNotFound));

    auto api = sndfile.api();
    if (!api) return app::fail(std::string(kOpenFailed) + api.error());
    const SndfileApi& sf = **api;
    SF_INFO info{};
    SndFile reader(sf, sf.sf_open(path.c_str(), SFM_READ, &info));
    if (!reader.file) return app::fail(std::string(kOpenFailed) + sf.sf_strerror(nullptr));
    if (info.channels <= 0) return app::fail(std::string(kOpenFailed) + "the file declares no channels");
    if (!supported_wav(info)) return app::fail(std::string(kOpenFailed) + "not a PCM or float WAV file");
    const auto frames = static_cast<std::uint64_t>(std::max<sf_count_t>(info.frames, 0));

    // The negated comparison also refuses a NaN in either point, which a plain in_point >=
    // out_point would let through.
    if (!(in_point < out_point) || !std::isfinite(in_point) || !std::isfinite(out_point))
        return app::fail(std::string(kBadRange));
    // A rate that is not positive counts as one frame per second, which keeps the duration at the
    // end from dividing by zero.
    const double rate = info.samplerate > 0 ? info.samplerate : 1.0;
    const std::uint64_t start = frame_at(in_point, rate, frames);
    const std::uint64_t end = frame_at(out_point, rate, frames);
    // Points that differ in seconds can still meet on one frame: at 44100 Hz, 1.0 and 1.00001 both
    // give 44100. Two points past the end both become the frame count and are refused here too.
    if (start >= end) return app::fail(std::string(kBadRange));

    const auto target = domain::recording::trimmed_path_for(path);
    // The temporary file sits in the target's directory, so the rename stays within one directory;
    // O_TRUNC below clears whatever an interrupted run left there.
    auto temp = target;
    temp += ".tmp";
    fs::UniqueFd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, fs::kSharedFileMode));
    if (!fd) return app::fail(std::string(kCreateFailed) + errno_text(errno));
    auto discard = [&temp] { ::unlink(temp.c_str()); };
    SF_INFO out_info{};
    out_info.samplerate = info.samplerate;
    out_info.channels = info.channels;
    out_info.format = info.format;
    // SF_FALSE leaves the descriptor open when libsndfile closes its handle, so it can still be
    // synced afterwards. The writer is declared after fd and is therefore destroyed before it, on
    // early returns as well.
    SndFile writer(sf, sf.sf_open_fd(fd.get(), SFM_WRITE, &out_info, SF_FALSE));
    if (!writer.file) {
        std::string why = sf.sf_strerror(nullptr);
        discard();
        return app::fail(std::string(kCreateFailed) + why);
    }

    if (start > 0 && sf.sf_seek(reader.file, static_cast<sf_count_t>(start), SEEK_SET) < 0) {
        std::string why = sf.sf_strerror(reader.file);
        writer.close();
        discard();
        return app::fail(std::string(kReadFailed) + why);
    }
    const std::uint64_t count = end - start;
    const bool floats = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    auto waveform = floats ? copy_and_measure<FloatSamples>(sf, reader.file, writer.file, info.channels, count)
                           : copy_and_measure<IntSamples>(sf, reader.file, writer.file, info.channels, count);
    if (!waveform) {
        writer.close();
        discard();
        return app::fail(waveform.error());
    }
    // Closing comes before fsync because it still writes to the file; syncing first would miss the
    // final header sizes.
    if (writer.close() != 0) {
        discard();
        return app::fail(std::string(kFinishFailed) + "the header could not be written");
    }
    if (::fsync(fd.get()) != 0 || fd.close() != 0) {
        // Saved first, since the unlink in discard may overwrite errno.
        int err = errno;
        discard();
        return app::fail(std::string(kFinishFailed) + errno_text(err));
    }
    // Renamed over an earlier copy: until this point that copy stays whole.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        discard();
        return app::fail(std::string(kSaveFailed) + errno_text(err));
    }
    (void)fs::sync_directory(target.parent_path());
    // The duration comes from the frames copied, not from the requested points: 66150 frames at
    // 44100 Hz are 1.5 seconds.
    return TrimOutcome{target, std::move(*waveform), static_cast<double>(count) / rate};
}

app::Expected<domain::recording::TrimOutcome, domain::recording::TrimError> WavTrimmer::trim(
    const std::filesystem::path& source, double in_point, double out_point) {
    auto outcome = trim_wav(*sndfile_, source, in_point, out_point);
    if (!outcome)
        return app::fail(domain::recording::TrimError{domain::recording::TrimError::Kind::Failed, outcome.error()});
    return std::move(*outcome);
}

}  // namespace orvane::infra::recording
