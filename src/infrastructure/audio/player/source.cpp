/*
 * Decodes the first audio track of a file into 16-bit samples and hands them out in amounts of the
 * caller's choosing. FfmpegDecoder does one small piece of work per step and reports what came of
 * it; decode_next_frame repeats steps until there are samples, an end or a failure.
 * ResilientAudioSource keeps the resulting frame in buffer_ with a read position and refills it
 * when used up. Opening decodes the first frame already, so the rate and channel count are known
 * before anyone reads.
 */
#include "infrastructure/audio/player/source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "infrastructure/audio/ffmpeg_input.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"

namespace orvane::infra::audio::player {

double bounded_position(double seconds) {
    // Written as a negated comparison because every comparison with a NaN is false; `seconds <= 0`
    // would let it through.
    if (!(seconds > 0)) return 0.0;  // negative, zero or not a number
    return std::min(seconds, kMaxPositionSeconds);
}

FrameResult decode_next_frame(PacketDecoder& decoder, std::vector<std::int16_t>& samples, SignalSpec& spec) {
    // Neither skips, resets nor empty buffers set this back; only a frame with samples ends the
    // run, by returning. So 64 damaged packets are passed over and the 65th fails, even with
    // packets of other tracks in between.
    int errors = 0;
    for (;;) {
        auto step = decoder.step(samples, spec);
        switch (step.kind) {
            case DecodeStep::Kind::Samples:
                // An empty buffer is no frame: callers count on a Frame holding at least one
                // sample.
                if (!samples.empty()) return {FrameResult::Kind::Frame, {}};
                break;
            case DecodeStep::Kind::Skip:
                break;
            case DecodeStep::Kind::DecodeError:
                if (++errors > kMaxConsecutiveDecodeErrors)
                    return {FrameResult::Kind::Failure, "Too many consecutive decode errors"};
                break;
            case DecodeStep::Kind::ResetRequired:
                decoder.reset();
                break;
            case DecodeStep::Kind::End:
                return {FrameResult::Kind::End, {}};
            case DecodeStep::Kind::Failure:
                return {FrameResult::Kind::Failure, std::move(step.text)};
        }
    }
}

namespace {

// Each frees through the table its object was made with.
struct CodecDeleter {
    const FfmpegApi* api = nullptr;
    void operator()(AVCodecContext* c) const { api->avcodec_free_context(&c); }
};
struct FrameDeleter {
    const FfmpegApi* api = nullptr;
    void operator()(AVFrame* f) const { api->av_frame_free(&f); }
};
struct PacketDeleter {
    const FfmpegApi* api = nullptr;
    void operator()(AVPacket* p) const { api->av_packet_free(&p); }
};
struct SwrDeleter {
    const FfmpegApi* api = nullptr;
    void operator()(SwrContext* s) const { api->swr_free(&s); }
};

// Errors of the reader that count as the end of the file rather than as a failure, so a file cut
// short by a read error still plays out what was decoded.
bool is_io_error(int rc) {
    return rc == AVERROR_EOF || rc == AVERROR(EIO) || rc == AVERROR(ENOSPC) || rc == AVERROR(EPIPE) ||
           rc == AVERROR_EXIT;
}

// FFmpeg behind the decoder seam: the chosen track's packets, decoded and converted to
// interleaved 16-bit by libswresample at the frame's own rate and channel count.
class FfmpegDecoder final : public PacketDecoder {
public:
    // input_ is declared first and so initialised first; the allocations after it already call
    // api(), which goes through input_.
    FfmpegDecoder(AudioInput input, int stream, std::unique_ptr<AVCodecContext, CodecDeleter> codec)
        : input_(std::move(input)), stream_(stream), codec_(std::move(codec)),
          frame_(api().av_frame_alloc(), FrameDeleter{&api()}), packet_(api().av_packet_alloc(), PacketDeleter{&api()}),
          swr_(nullptr, SwrDeleter{&api()}) {}

    // The allocations in the constructor give null when memory runs out; to be checked before the
    // first step.
    bool usable() const { return frame_ && packet_; }

    // Asks the decoder for a finished frame first and reads a packet only when it wants more
    // input. One call feeds at most one packet and then returns Skip; the frame, if any, comes out
    // on the next call. One packet may hold several frames, which successive calls collect before
    // the next read.
    DecodeStep step(std::vector<std::int16_t>& samples, SignalSpec& spec) override {
        if (!draining_) {
            int rc = api().avcodec_receive_frame(codec_.get(), frame_.get());
            if (rc == 0) return convert(samples, spec);
            if (rc != AVERROR(EAGAIN)) return classify_decode(rc);
            rc = api().av_read_frame(input_.format(), packet_.get());
            if (rc < 0) {
                if (!is_io_error(rc)) return {DecodeStep::Kind::Failure, ffmpeg_error_text(api(), rc)};
                // The file ended: what the decoder still holds comes out before the end.
                draining_ = true;
                // A null packet tells the decoder that no more input follows, so it releases the
                // frames it has delayed.
                api().avcodec_send_packet(codec_.get(), nullptr);
                return {DecodeStep::Kind::Skip, {}};
            }
            if (packet_->stream_index != stream_) {
                // av_read_frame hands over a reference with each packet, so skipped packets must
                // be released as well.
                api().av_packet_unref(packet_.get());
                return {DecodeStep::Kind::Skip, {}};
            }
            rc = api().avcodec_send_packet(codec_.get(), packet_.get());
            api().av_packet_unref(packet_.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) return classify_decode(rc);
            return {DecodeStep::Kind::Skip, {}};
        }
        int rc = api().avcodec_receive_frame(codec_.get(), frame_.get());
        if (rc == 0) return convert(samples, spec);
        // While draining, anything but a frame is the end, a decode error included.
        return {DecodeStep::Kind::End, {}};
    }

    void reset() override { api().avcodec_flush_buffers(codec_.get()); }

    bool seek(double seconds) override {
        AVStream* st = input_.format()->streams[stream_];
        const double tb = av_q2d(st->time_base);
        // Guards the division below against a zero time base, and also turns away a negative or
        // NaN one.
        if (!(tb > 0)) return false;
        // With a time base of 1/44100, 2 seconds become 88200 ticks; a track whose start_time is
        // 1105 is then sought at 89305, since its timestamps do not begin at zero.
        auto ts = static_cast<std::int64_t>(bounded_position(seconds) / tb);
        if (st->start_time != AV_NOPTS_VALUE) ts += st->start_time;
        // BACKWARD asks for a seek point at or before the target, so the sound may resume a little
        // earlier than requested.
        if (api().av_seek_frame(input_.format(), stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
        // Drops frames and state from before the seek and also takes the decoder out of draining,
        // which must go together with clearing draining_.
        api().avcodec_flush_buffers(codec_.get());
        draining_ = false;
        return true;
    }

private:
    const FfmpegApi& api() const { return input_.api(); }

    // Sorts the codec's errors by what the caller can do: damaged or unsupported data is counted
    // and passed over, an end reported outside draining calls for a reset, and the rest is final.
    DecodeStep classify_decode(int rc) const {
        if (rc == AVERROR_INVALIDDATA || rc == AVERROR_BUG2 || rc == AVERROR_PATCHWELCOME)
            return {DecodeStep::Kind::DecodeError, {}};
        if (rc == AVERROR_EOF) return {DecodeStep::Kind::ResetRequired, {}};
        return {DecodeStep::Kind::Failure, ffmpeg_error_text(api(), rc)};
    }

    // Converts the frame in frame_ and releases it on every path, so the next receive finds it
    // empty. Rate and layout are the same on both sides of the converter; only the sample format
    // and the interleaving change, so the output has no more samples per channel than the input.
    DecodeStep convert(std::vector<std::int16_t>& samples, SignalSpec& spec) {
        AVFrame* f = frame_.get();
        const int channels = f->ch_layout.nb_channels;
        // Reported as an empty buffer, which decode_next_frame steps over without counting it as
        // damage; spec keeps its previous value.
        if (channels <= 0 || f->sample_rate <= 0 || f->nb_samples <= 0) {
            api().av_frame_unref(f);
            samples.clear();
            return {DecodeStep::Kind::Samples, {}};
        }
        // The converter is built for one format, rate and layout, and is rebuilt only when a frame
        // differs from the last one it was set up for.
        if (!swr_ || f->format != swr_format_ || f->sample_rate != swr_rate_ ||
            api().av_channel_layout_compare(&f->ch_layout, &swr_layout_) != 0) {
            SwrContext* s = nullptr;
            if (api().swr_alloc_set_opts2(&s, &f->ch_layout, AV_SAMPLE_FMT_S16, f->sample_rate, &f->ch_layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                api().swr_init(s) < 0) {
                // The new converter is still held by the raw pointer here, so it must be freed by
                // hand. swr_ and the remembered settings stay as they were.
                api().swr_free(&s);
                api().av_frame_unref(f);
                return {DecodeStep::Kind::DecodeError, {}};
            }
            swr_.reset(s);
            swr_format_ = f->format;
            swr_rate_ = f->sample_rate;
            api().av_channel_layout_uninit(&swr_layout_);
            api().av_channel_layout_copy(&swr_layout_, &f->ch_layout);
        }
        // Sized for the full frame before the call, as swr_convert writes straight into it: 1024
        // samples per channel in stereo make 2048 entries. It is cut to the count really delivered
        // afterwards.
        samples.resize(static_cast<std::size_t>(f->nb_samples) * static_cast<std::size_t>(channels));
        auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
        int got = api().swr_convert(swr_.get(), &out, f->nb_samples, const_cast<const std::uint8_t**>(f->extended_data),
                              f->nb_samples);
        // Taken before the unref, which resets the frame's fields.
        spec = {static_cast<std::uint32_t>(f->sample_rate), static_cast<unsigned>(channels)};
        api().av_frame_unref(f);
        if (got < 0) {
            samples.clear();
            return {DecodeStep::Kind::DecodeError, {}};
        }
        samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(channels));
        return {DecodeStep::Kind::Samples, {}};
    }

public:
    // The layout is a plain struct without a destructor of its own. This body runs before the
    // members go, so the table behind api() can still be reached.
    ~FfmpegDecoder() override { api().av_channel_layout_uninit(&swr_layout_); }

private:
    // Must stay the first member: members are destroyed in reverse order, so the codec, frame,
    // packet and converter are freed while the input and its table still exist.
    AudioInput input_;
    int stream_;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    std::unique_ptr<SwrContext, SwrDeleter> swr_;
    int swr_format_ = -1;
    int swr_rate_ = 0;
    AVChannelLayout swr_layout_{};
    // Set once the reader has ended and cleared only by a successful seek; reset leaves it alone.
    bool draining_ = false;
};

}  // namespace

ResilientAudioSource::ResilientAudioSource(std::unique_ptr<PacketDecoder> decoder, std::optional<double> total_duration)
    : decoder_(std::move(decoder)), total_duration_(total_duration) {}

app::Expected<ResilientAudioSource, std::string> ResilientAudioSource::open(FfmpegLibrary& ffmpeg,
                                                                            const std::filesystem::path& path) {
    {
        // The system's own words for a file that cannot be read, before FFmpeg sees it.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return app::fail(std::string(std::strerror(errno)));
        ::close(fd);
    }
    auto input = AudioInput::open(ffmpeg, path);
    if (!input) return app::fail("Failed to probe audio format: " + input.error());
    const FfmpegApi& api = input->api();  // stays with the input, also once the decoder holds it
    AVFormatContext* fmt = input->format();
    // Fills in codec details the headers leave open (ADTS channel layouts); the headers alone
    // may do when it fails.
    (void)api.avformat_find_stream_info(fmt, nullptr);

    int chosen = -1;
    // The first audio track with a known codec wins. With cover art as stream 0 and sound as
    // stream 1, 1 is chosen.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id != AV_CODEC_ID_NONE) {
            chosen = static_cast<int>(i);
            break;
        }
    }
    if (chosen < 0) return app::fail(std::string("No supported audio tracks found"));

    const AVStream* st = fmt->streams[chosen];
    std::optional<double> duration;
    // An unset or unusable length leaves the duration empty rather than zero. 441000 ticks of
    // 1/44100 give 10 seconds.
    if (st->duration != AV_NOPTS_VALUE && st->duration >= 0 && st->time_base.num > 0 && st->time_base.den > 0)
        duration = static_cast<double>(st->duration) * av_q2d(st->time_base);

    const AVCodec* codec = api.avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return app::fail("Failed to create audio decoder: " + ffmpeg_error_text(api, AVERROR_DECODER_NOT_FOUND));
    // Declared after input, so an early return frees the context before the input it takes its
    // table from.
    std::unique_ptr<AVCodecContext, CodecDeleter> ctx(api.avcodec_alloc_context3(codec), CodecDeleter{&api});
    if (!ctx) return app::fail("Failed to create audio decoder: " + ffmpeg_error_text(api, AVERROR(ENOMEM)));
    // Copies the track's parameters into the context; they have to be there before avcodec_open2.
    int rc = api.avcodec_parameters_to_context(ctx.get(), st->codecpar);
    if (rc >= 0) rc = api.avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) return app::fail("Failed to create audio decoder: " + ffmpeg_error_text(api, rc));

    auto decoder = std::make_unique<FfmpegDecoder>(std::move(*input), chosen, std::move(ctx));
    if (!decoder->usable())
        return app::fail("Failed to create audio decoder: " + ffmpeg_error_text(api, AVERROR(ENOMEM)));
    return open(std::move(decoder), duration);
}

app::Expected<ResilientAudioSource, std::string> ResilientAudioSource::open(std::unique_ptr<PacketDecoder> decoder,
                                                                            std::optional<double> total_duration) {
    ResilientAudioSource source(std::move(decoder), total_duration);
    // The frame stays in buffer_ with position_ at 0, so the first read returns it and nothing is
    // lost by decoding it here.
    auto first = decode_next_frame(*source.decoder_, source.buffer_, source.spec_);
    if (first.kind == FrameResult::Kind::Failure) return app::fail(std::move(first.text));
    if (first.kind == FrameResult::Kind::End) return app::fail(std::string("Audio stream contains no decodable frames"));
    return source;
}

// Replaces a used-up buffer with the next frame. A failure is treated like the end and its text
// dropped. ended_ then keeps the decoder from being stepped again until a seek succeeds.
bool ResilientAudioSource::refill() {
    if (ended_) return false;
    auto r = decode_next_frame(*decoder_, buffer_, spec_);
    position_ = 0;
    if (r.kind != FrameResult::Kind::Frame) {
        buffer_.clear();
        ended_ = true;
        return false;
    }
    return true;
}

std::optional<std::int16_t> ResilientAudioSource::next() {
    if (position_ >= buffer_.size() && !refill()) return std::nullopt;
    return buffer_[position_++];
}

std::size_t ResilientAudioSource::read(std::int16_t* out, std::size_t max) {
    std::size_t n = 0;
    while (n < max) {
        // A successful refill brings at least one sample, so take below is above zero and the loop
        // always advances.
        if (position_ >= buffer_.size() && !refill()) break;
        // With 304 samples left, frames of 2304 and max at 4096, the passes take 304, 2304 and
        // then 1488, leaving 816 for the next call.
        std::size_t take = std::min(max - n, buffer_.size() - position_);
        std::copy_n(buffer_.data() + position_, take, out + n);
        position_ += take;
        n += take;
    }
    return n;
}

bool ResilientAudioSource::try_seek(double seconds) {
    if (!decoder_->seek(bounded_position(seconds))) return false;
    // Called for any PacketDecoder, whether or not its seek clears the codec state itself.
    decoder_->reset();
    // Marks the old frame as used up, so the next read decodes from the new place. spec_ still
    // describes the old frame until then.
    position_ = buffer_.size();
    ended_ = false;
    return true;
}

}  // namespace orvane::infra::audio::player
