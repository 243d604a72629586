/*
 * Builds the track list from a media folder and keeps the operator's edits applied to it. A scan
 * filters the folder's entries by type and name, probes the remaining files through `AudioInput`
 * for tags and duration, fills gaps with defaults and sorts the result. The catalog class then
 * lays the stored overrides on top, and `remember` writes them under the same file name that the
 * next scan looks up. A file that cannot be probed still becomes a track, with a default title and
 * artist and a duration of 0.
 */
#include "infrastructure/audio/catalog.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "domain/host/text.hpp"
#include "domain/shared/text.hpp"
#include "infrastructure/audio/ffmpeg_input.hpp"
#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/fs/utf8.hpp"

namespace orvane::infra::audio {

namespace fsys = std::filesystem;
using domain::media::is_audio_extension;
using domain::media::split_file_name;

namespace {

// `av_dict_get` continues after the entry it is given, so each result is passed back in until null
// comes. A null dictionary gives an empty list.
std::vector<Tag> tags_of(const FfmpegApi& api, const AVDictionary* dict) {
    std::vector<Tag> out;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = api.av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX)))
        out.push_back({entry->key, domain::host::lossy_utf8(entry->value)});
    return out;
}

// The first audio stream whose codec FFmpeg knows; later streams are not consulted.
const AVStream* chosen_stream(const AVFormatContext* format) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && s->codecpar->codec_id != AV_CODEC_ID_NONE) return s;
    }
    return nullptr;
}

double duration_of(const AVStream* stream) {
    // A null stream is accepted here, so `probe_file` can pass on what `chosen_stream` found
    // without a check of its own.
    if (!stream || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) return 0.0;
    if (stream->time_base.num > 0 && stream->time_base.den > 0) {
        // Whole seconds and the fraction apart, so long files keep their precision.
        const std::int64_t den = stream->time_base.den;
        // With a time base of 1/44100 and a duration of 100000 this gives 100000 units: 2 whole
        // seconds and 11800/44100, about 2.268 s.
        const std::int64_t units = stream->duration * stream->time_base.num;
        return static_cast<double>(units / den) + static_cast<double>(units % den) / static_cast<double>(den);
    }
    const int rate = stream->codecpar->sample_rate;
    // Without a usable time base the duration is taken as a count of samples; an unknown rate
    // gives 0.
    return rate > 0 ? static_cast<double>(stream->duration) / rate : 0.0;
}

std::uint64_t size_of(const fsys::path& path) {
    std::error_code ec;
    auto size = fsys::file_size(path, ec);
    // A file that disappears after it was listed keeps its track, with size 0.
    return ec ? 0 : size;
}

}  // namespace

void collect_tags(const std::vector<Tag>& tags, ProbeInfo& info) {
    for (const auto& tag : tags) {
        if (domain::is_blank(tag.value)) continue;
        // Keys match in any ASCII case, so "ARTIST" and "Artist" are the same tag. Filled fields
        // are skipped, which makes the order of calls on one `info` the order of precedence.
        const auto key = domain::ascii_lower(tag.key);
        if (key == "artist" && !info.artist) info.artist = tag.value;
        else if (key == "title" && !info.title) info.title = tag.value;
    }
}

ProbeInfo probe_file(FfmpegLibrary& ffmpeg, const fsys::path& path) {
    ProbeInfo info;
    auto input = AudioInput::open(ffmpeg, path);
    if (!input) return info;
    const AVFormatContext* format = input->format();
    const AVStream* stream = chosen_stream(format);
    info.duration = duration_of(stream);
    // The metadata ahead of the container (ID3v2, which FFmpeg lays over the container's own)
    // and then the chosen stream's.
    collect_tags(tags_of(input->api(), format->metadata), info);
    if (stream) collect_tags(tags_of(input->api(), stream->metadata), info);
    return info;
}

std::vector<Track> scan_tracks(FfmpegLibrary& ffmpeg, const fsys::path& dir) {
    std::vector<Track> tracks;
    std::error_code ec;
    // The `error_code` overloads keep the walk from throwing; a folder that cannot be opened gives
    // an empty list.
    fsys::directory_iterator it(dir, ec), end;
    if (ec) return tracks;
    std::set<std::string> issued;
    for (; it != end; it.increment(ec)) {
        // A failure in mid-listing ends the walk but keeps the tracks gathered so far.
        if (ec) break;
        const auto& path = it->path();
        // A separate error code, so an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_ec;
        if (!fsys::is_regular_file(path, type_ec)) continue;
        auto name = path.filename().string();
        if (!fs::is_valid_utf8(name)) continue;
        auto parts = split_file_name(name);
        if (!parts.extension || !is_audio_extension(*parts.extension)) continue;

        auto info = probe_file(ffmpeg, path);
        Track track;
        track.file_name = name;
        track.title = info.title.value_or(domain::media::default_title(name));
        track.artist = info.artist.value_or(std::string(domain::media::kUnknownArtist));
        track.category = std::string(domain::media::kDefaultCategory);
        track.duration = info.duration;
        track.file_size = size_of(path);
        // The id depends on the name alone, not on the folder or the content. Ids are made unique
        // before sorting, so the later file in listing order gets the suffix.
        track.id = domain::media::stable_track_id(name);
        while (issued.count(track.id)) track.id += "_";
        issued.insert(track.id);
        tracks.push_back(std::move(track));
    }
    // Each lower-case key is computed once and paired with its track's index, so the sort moves
    // small pairs instead of whole tracks. The comparison ignores the index; stability keeps equal
    // keys in listing order.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) keys.emplace_back(domain::unicode_lower(tracks[i].file_name), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Track> sorted;
    sorted.reserve(tracks.size());
    // Each index occurs exactly once in `keys`, so no track is moved from twice.
    for (const auto& [key, index] : keys) sorted.push_back(std::move(tracks[index]));
    return sorted;
}

std::vector<Track> apply_track_overrides(std::vector<Track> tracks, const storage::TrackOverrides& overrides) {
    for (auto& track : tracks) {
        auto found = overrides.find(track.file_name);
        if (found == overrides.end()) continue;
        const auto& o = found->second;
        // Only the title is checked for blanks; a stored artist or category replaces the scanned
        // one even when it is empty.
        if (o.title && !domain::is_blank(*o.title)) track.title = *o.title;
        if (o.artist) track.artist = *o.artist;
        if (o.category) track.category = *o.category;
        if (o.linked_song_id) track.linked_song_id = *o.linked_song_id;
        // A duration the file's header gave stays; the stored one fills in for files that do not tell.
        if (o.duration && *o.duration > 0 && track.duration <= 0) track.duration = *o.duration;
    }
    return tracks;
}

std::vector<Track> OverridingCatalog::scan(const fsys::path& media_dir) {
    auto tracks = scan_tracks(*ffmpeg_, media_dir);
    if (!storage_) return tracks;
    // The overrides are loaded anew for each scan, so edits remembered since the last one take
    // effect.
    return apply_track_overrides(std::move(tracks), storage_->load_track_overrides());
}

void OverridingCatalog::remember(const Track& track) {
    if (!storage_) return;
    // Title, artist and category are stored as they stand, edited or not, so later scans show them
    // even if the file's tags change. A stored duration of 0 is ignored when the entry is applied.
    storage::TrackOverride entry;
    entry.title = track.title;
    entry.artist = track.artist;
    entry.category = track.category;
    entry.duration = track.duration;
    entry.linked_song_id = track.linked_song_id;
    (void)storage_->set_track_override(track.file_name, entry);
}

}  // namespace orvane::infra::audio
