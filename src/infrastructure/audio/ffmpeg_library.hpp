#pragma once
// FFmpeg's libraries, opened the first time an audio file is read instead of when the server
// starts: libavformat and libavcodec pull in some 15 MB of codec, TLS and graphics libraries
// that a server which never touches a track file would otherwise keep mapped all day.
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include "application/shared/expected.hpp"
#include "infrastructure/platform/shared_library.hpp"

namespace orvane::infra::audio {

// Every FFmpeg function the audio adapters call, with the library that exports it. A call
// added to the adapters is added here, and nowhere else.
#define ORVANE_FFMPEG_FUNCTIONS(X)                                                                    \
    X(avutil, av_channel_layout_compare)                                                              \
    X(avutil, av_channel_layout_copy)                                                                 \
    X(avutil, av_channel_layout_uninit)                                                               \
    X(avutil, av_dict_free)                                                                           \
    X(avutil, av_dict_get)                                                                            \
    X(avutil, av_dict_set)                                                                            \
    X(avutil, av_frame_alloc)                                                                         \
    X(avutil, av_frame_free)                                                                          \
    X(avutil, av_frame_unref)                                                                         \
    X(avutil, av_free)                                                                                \
    X(avutil, av_freep)                                                                               \
    X(avutil, av_log_set_level)                                                                       \
    X(avutil, av_malloc)                                                                              \
    X(avutil, av_strerror)                                                                            \
    X(swresample, swr_alloc_set_opts2)                                                                \
    X(swresample, swr_convert)                                                                        \
    X(swresample, swr_free)                                                                           \
    X(swresample, swr_init)                                                                           \
    X(avcodec, av_packet_alloc)                                                                       \
    X(avcodec, av_packet_free)                                                                        \
    X(avcodec, av_packet_unref)                                                                       \
    X(avcodec, avcodec_alloc_context3)                                                                \
    X(avcodec, avcodec_find_decoder)                                                                  \
    X(avcodec, avcodec_flush_buffers)                                                                 \
    X(avcodec, avcodec_free_context)                                                                  \
    X(avcodec, avcodec_open2)                                                                         \
    X(avcodec, avcodec_parameters_to_context)                                                         \
    X(avcodec, avcodec_receive_frame)                                                                 \
    X(avcodec, avcodec_send_packet)                                                                   \
    X(avformat, av_read_frame)                                                                        \
    X(avformat, av_seek_frame)                                                                        \
    X(avformat, avformat_alloc_context)                                                               \
    X(avformat, avformat_close_input)                                                                 \
    X(avformat, avformat_find_stream_info)                                                            \
    X(avformat, avformat_open_input)                                                                  \
    X(avformat, avio_alloc_context)                                                                   \
    X(avformat, avio_context_free)

// The resolved functions, each typed as the headers declare it.
struct FfmpegApi {
#define ORVANE_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    ORVANE_FFMPEG_FUNCTIONS(ORVANE_FFMPEG_MEMBER)
#undef ORVANE_FFMPEG_MEMBER
};

// The shared objects to open, dependencies first.
struct FfmpegSonames {
    std::string avutil;
    std::string swresample;
    std::string avcodec;
    std::string avformat;
};

// The sonames of the versions the adapters were compiled against ("libavformat.so.59" …):
// another major version has another binary interface and must not be taken.
FfmpegSonames compiled_ffmpeg_sonames();

// Loads the libraries once, on the first call of `api` from any thread; every later call gets
// the same answer. A library or function that cannot be found is a failure value, logged once,
// which the adapters answer like a file that cannot be decoded. The table stays valid as long
// as someone holds it, also after this object is gone. The first call reads the libraries from
// disk: it belongs on the pool for blocking work, like the file it is made for.
class FfmpegLibrary {
public:
    FfmpegLibrary();
    explicit FfmpegLibrary(FfmpegSonames sonames);
    FfmpegLibrary(const FfmpegLibrary&) = delete;
    FfmpegLibrary& operator=(const FfmpegLibrary&) = delete;

    // The table, or the loader's text saying what is missing.
    app::Expected<std::shared_ptr<const FfmpegApi>, std::string> api();

private:
    FfmpegSonames sonames_;
    platform::LoadOnce<FfmpegApi> table_;
};

}  // namespace orvane::infra::audio
