#include "infrastructure/recording/recording_store.hpp"

#include <sys/stat.h>

#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/shared/uuid_generator.hpp"
#include "infrastructure/storage/data_dirs.hpp"
#include "infrastructure/storage/json_file.hpp"

namespace orvane::infra::recording {

namespace {

using nlohmann::json;

constexpr const char* kKeys[] = {"id",      "serviceDate", "name",      "fullName", "duration",
                                 "inPoint", "outPoint",    "isTrimmed", "audioUrl", "peaks"};

bool read_text(const json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool read_number(const json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return true;
}

// The ten values in declaration order; a missing optional one is null.
std::optional<RecordingTrack> from_values(const json* v[10]) {
    RecordingTrack t;
    if (!v[0] || !read_text(*v[0], t.id)) return std::nullopt;
    if (!v[1] || !read_text(*v[1], t.service_date)) return std::nullopt;
    if (!v[2] || !read_text(*v[2], t.name)) return std::nullopt;
    if (!v[3] || !read_text(*v[3], t.full_name)) return std::nullopt;
    if (!v[4] || !read_number(*v[4], t.duration)) return std::nullopt;
    if (!v[5] || !read_number(*v[5], t.in_point)) return std::nullopt;
    if (!v[6] || !read_number(*v[6], t.out_point)) return std::nullopt;
    if (!v[7] || !v[7]->is_boolean()) return std::nullopt;
    t.is_trimmed = v[7]->get<bool>();
    if (v[8] && !v[8]->is_null()) {
        std::string url;
        if (!read_text(*v[8], url)) return std::nullopt;
        t.audio_url = std::move(url);
    }
    if (!v[9] || !v[9]->is_array()) return std::nullopt;
    for (const auto& p : *v[9]) {
        double d = 0;
        if (!read_number(p, d)) return std::nullopt;
        t.peaks.push_back(d);
    }
    return t;
}

bool taken(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::optional<RecordingTrack> track_from_json(const json& entry) {
    const json* values[10] = {};
    if (entry.is_object()) {
        for (int i = 0; i < 10; ++i) {
            auto it = entry.find(kKeys[i]);
            if (it != entry.end()) values[i] = &*it;
        }
    } else if (entry.is_array() && entry.size() == 10) {
        for (int i = 0; i < 10; ++i) values[i] = &entry[i];
    } else {
        return std::nullopt;
    }
    return from_values(values);
}

json track_to_json(const RecordingTrack& t) {
    json j = json::object();
    if (t.audio_url) j["audioUrl"] = *t.audio_url;
    j["duration"] = t.duration;
    j["fullName"] = t.full_name;
    j["id"] = t.id;
    j["inPoint"] = t.in_point;
    j["isTrimmed"] = t.is_trimmed;
    j["name"] = t.name;
    j["outPoint"] = t.out_point;
    j["peaks"] = t.peaks;
    j["serviceDate"] = t.service_date;
    return j;
}

std::vector<RecordingTrack> StorageRecordingStore::load() {
    std::vector<RecordingTrack> out;
    if (!storage_) return out;
    auto file = storage::read_json(storage_->dir() / storage::kRecordingsFile);
    if (!file || !file->is_array()) return out;
    for (const auto& entry : *file)
        if (auto t = track_from_json(entry)) out.push_back(std::move(*t));
    return out;
}

bool StorageRecordingStore::save(const std::vector<RecordingTrack>& tracks) {
    if (!storage_) return false;
    std::vector<json> entries;
    entries.reserve(tracks.size());
    for (const auto& t : tracks) entries.push_back(track_to_json(t));
    try {
        return storage_->save_recordings(entries).ok();
    } catch (const std::exception&) {
        return false;  // a text that is not UTF-8 cannot be written as JSON
    }
}

std::filesystem::path recording_output_dir(const std::filesystem::path& data_dir, const std::string& setting) {
    return storage::resolve_media_dir(data_dir, setting, "recordings");
}

std::filesystem::path unique_recording_path(const std::filesystem::path& dir, const std::string& file_name) {
    auto candidate = dir / file_name;
    if (!taken(candidate)) return candidate;
    std::filesystem::path name(file_name);
    std::string stem = name.stem().native();
    if (!fs::is_valid_utf8(stem)) stem = "recording";
    std::string ext = name.extension().native();
    if (!ext.empty()) ext.erase(0, 1);
    if (ext.empty() || !fs::is_valid_utf8(ext)) ext = "wav";
    for (int n = 2; n <= 9999; ++n) {
        candidate = dir / (stem + "-" + std::to_string(n) + "." + ext);
        if (!taken(candidate)) return candidate;
    }
    return dir / (stem + "-" + random_uuid() + "." + ext);
}

}  // namespace orvane::infra::recording
