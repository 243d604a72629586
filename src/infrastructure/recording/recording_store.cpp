/*
 * Converts takes to and from JSON, loads and saves the stored list, and picks unused file names
 * for recordings. One key table drives both directions of the conversion, so a field added there
 * is read and written alike. Reading is strict for each entry but lenient for the list: an entry
 * with a bad field is dropped and the others still load.
 */
#include "infrastructure/recording/recording_store.hpp"

#include <sys/stat.h>

#include <type_traits>
#include <variant>

#include "infrastructure/fs/utf8.hpp"
#include "infrastructure/shared/uuid_generator.hpp"
#include "infrastructure/storage/data_dirs.hpp"
#include "infrastructure/storage/json_file.hpp"

namespace orvane::infra::recording {

namespace {

using nlohmann::json;

// Every stored key once, in the order of the array form, with the field it holds.
using Field = std::variant<std::string RecordingTrack::*, double RecordingTrack::*, bool RecordingTrack::*,
                           std::optional<std::string> RecordingTrack::*, std::vector<double> RecordingTrack::*>;
// Pairs a JSON key with a pointer to the member it fills; the member's type decides which JSON
// type is accepted.
struct Key {
    const char* name;
    Field field;
};
// The order is part of the stored format, because array entries are read by position: index 0 is
// the id and index 8 the audio URL. Reordering rows would put values in the wrong fields, and
// adding one would make existing ten-element arrays unreadable.
const Key kKeys[] = {
    {"id", &RecordingTrack::id},
    {"serviceDate", &RecordingTrack::service_date},
    {"name", &RecordingTrack::name},
    {"fullName", &RecordingTrack::full_name},
    {"duration", &RecordingTrack::duration},
    {"inPoint", &RecordingTrack::in_point},
    {"outPoint", &RecordingTrack::out_point},
    {"isTrimmed", &RecordingTrack::is_trimmed},
    {"audioUrl", &RecordingTrack::audio_url},
    {"peaks", &RecordingTrack::peaks},
};
constexpr std::size_t kKeyCount = std::size(kKeys);

// Reads one value into its field; a missing value (null pointer) is allowed only for the
// optional field, as is null.
bool read_field(RecordingTrack& t, const Field& field, const json* v) {
    // Each field type gets its own instantiation, and `if constexpr` keeps only the branch that
    // fits it. The member is assigned after its checks pass, so a rejected value leaves it
    // unchanged.
    return std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(t.*member)>;
            if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                if (!v || v->is_null()) return true;
                if (!v->is_string()) return false;
                t.*member = v->get<std::string>();
                return true;
            } else {
                if (!v) return false;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (!v->is_string()) return false;
                } else if constexpr (std::is_same_v<T, double>) {
                    // Integers count as numbers too, so a duration stored as 3 reads as 3.0.
                    if (!v->is_number()) return false;
                } else if constexpr (std::is_same_v<T, bool>) {
                    if (!v->is_boolean()) return false;
                } else {
                    if (!v->is_array()) return false;
                    // Elements are checked beforehand because `get` would throw on a non-number;
                    // this way a bad peak rejects the entry by returning false.
                    for (const auto& p : *v)
                        if (!p.is_number()) return false;
                }
                t.*member = v->get<T>();
                return true;
            }
        },
        field);
}

bool taken(const std::filesystem::path& p) {
    struct stat st {};
    // `lstat` does not follow links, so even a dangling link counts as taken.
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::optional<RecordingTrack> track_from_json(const json& entry) {
    // The exact size check also makes the unchecked indexing below valid. Objects have no such
    // limit, and their unknown keys are ignored.
    if (!entry.is_object() && !(entry.is_array() && entry.size() == kKeyCount)) return std::nullopt;
    RecordingTrack t;
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const json* value = nullptr;
        if (entry.is_array()) {
            value = &entry[i];
        } else if (auto it = entry.find(kKeys[i].name); it != entry.end()) {
            value = &*it;
        }
        // One failure gives up the whole entry, so a partly filled track never leaves this
        // function.
        if (!read_field(t, kKeys[i].field, value)) return std::nullopt;
    }
    return t;
}

json track_to_json(const RecordingTrack& t) {
    json j = json::object();  // a map: keys come out in alphabetical order
    for (const auto& key : kKeys) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(t.*member)>;
                if constexpr (std::is_same_v<T, std::optional<std::string>>) {
                    // An absent value writes no key at all, which `read_field` accepts as empty
                    // when the entry is loaded again.
                    if (t.*member) j[key.name] = *(t.*member);
                } else {
                    j[key.name] = t.*member;
                }
            },
            key.field);
    }
    return j;
}

std::vector<RecordingTrack> StorageRecordingStore::load() {
    std::vector<RecordingTrack> out;
    if (!storage_) return out;
    auto file = storage::read_json(storage_->dir() / storage::kRecordingsFile);
    // Without a readable array the result is an empty list, the same as with no storage.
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
    // The name is free only at this moment, since nothing is created here; a caller must still
    // guard against a file appearing before it uses the path.
    if (!taken(candidate)) return candidate;
    std::filesystem::path name(file_name);
    std::string stem = name.stem().native();
    if (!fs::is_valid_utf8(stem)) stem = "recording";
    std::string ext = name.extension().native();
    // `extension()` includes the dot, which is put back when the name is assembled. If "Choir.wav"
    // and "Choir-2.wav" exist, the result is "Choir-3.wav"; a taken "Choir" without an extension
    // gives "Choir-2.wav".
    if (!ext.empty()) ext.erase(0, 1);
    if (ext.empty() || !fs::is_valid_utf8(ext)) ext = "wav";
    for (int n = 2; n <= 9999; ++n) {
        candidate = dir / (stem + "-" + std::to_string(n) + "." + ext);
        if (!taken(candidate)) return candidate;
    }
    // Reached only when all numbered names are taken; this last name is not checked and relies on
    // the UUID being unique.
    return dir / (stem + "-" + random_uuid() + "." + ext);
}

}  // namespace orvane::infra::recording
