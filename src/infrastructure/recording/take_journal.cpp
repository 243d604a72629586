/*
 * Keeps a JSON list of takes being recorded, so that those a stopped server left behind can be
 * turned into proper takes at the next start. The constructor loads the list twice over: a live
 * copy that add and release change and write back, and a fixed one that unfinished returns. For
 * each of those, recover mends the WAV file and builds the take, and release then strikes the
 * entry from the list. A mutex guards the lists and the file.
 */
#include "infrastructure/recording/take_journal.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "domain/recording/recording_track.hpp"
#include "infrastructure/fs/atomic_file.hpp"
#include "infrastructure/json/json_text.hpp"
#include "infrastructure/logging/tracing.hpp"
#include "infrastructure/recording/take_file.hpp"
#include "infrastructure/storage/json_file.hpp"

namespace orvane::infra::recording {

namespace {

using nlohmann::json;
using app::recording::JournalEntry;

auto log() { return logging::logger("orvane_infrastructure::recording::journal"); }

// Each field is required; one that is missing or of the wrong type rejects the entry.
std::optional<JournalEntry> entry_from(const json& j) {
    if (!j.is_object()) return std::nullopt;
    JournalEntry e;
    for (auto [key, field] : {std::pair{"id", &e.id}, {"name", &e.name}, {"serviceDate", &e.service_date},
                              {"fileName", &e.file_name}}) {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        *field = it->get<std::string>();
    }
    auto path = j.find("path");
    auto rate = j.find("sampleRate");
    // The range is checked on the 64-bit value because the conversion to 32 bits would cut it
    // silently: 4294967296 would become 0. A negative rate is not an unsigned number and is
    // refused too.
    if (path == j.end() || !path->is_string() || rate == j.end() || !rate->is_number_unsigned() ||
        rate->get<std::uint64_t>() > 0xFFFFFFFFULL)
        return std::nullopt;
    e.path = path->get<std::string>();
    e.sample_rate = rate->get<std::uint32_t>();
    return e;
}

json entry_to(const JournalEntry& e) {
    return json{{"id", e.id},       {"name", e.name}, {"serviceDate", e.service_date}, {"fileName", e.file_name},
                {"path", e.path.native()}, {"sampleRate", e.sample_rate}};
}

}  // namespace

// One bad entry rejects the whole text instead of being skipped. The constructor then moves the
// file aside, whereas a shortened list would be written over it by the next add and the bad entry
// lost.
std::optional<std::vector<JournalEntry>> parse_take_journal(std::string_view text) {
    auto parsed = infra::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const json& value = *parsed;
    auto takes = value.find("takes");
    if (takes == value.end() || !takes->is_array()) return std::nullopt;
    std::vector<JournalEntry> entries;
    for (const auto& item : *takes) {
        auto e = entry_from(item);
        if (!e) return std::nullopt;
        entries.push_back(std::move(*e));
    }
    return entries;
}

FileTakeJournal::FileTakeJournal(std::filesystem::path data_dir, std::shared_ptr<SndfileLibrary> sndfile)
    : path_(data_dir / kJournalFile), sndfile_(std::move(sndfile)) {
    auto text = storage::read_text_file(path_);
    if (!text) return;
    auto entries = parse_take_journal(*text);
    if (!entries) {
        std::error_code ec;
        // Moved out of the way, because the next add writes a new journal at this path.
        std::filesystem::rename(path_, storage::damaged_copy_path(path_), ec);
        log()->warn("the recording journal cannot be read; kept as {}", storage::damaged_copy_path(path_).string());
        return;
    }
    // The copy has to come first, since the next line moves the list away.
    entries_ = *entries;
    at_start_ = std::move(*entries);
}

// The entry stays in the list even when the write fails, so the next successful write includes it.
// False means it is not known to be on disk.
bool FileTakeJournal::add(const JournalEntry& entry) {
    std::lock_guard lock(mu_);
    entries_.push_back(entry);
    return write_locked();
}

// These are the entries found at start. Neither add nor release changes them, so a take begun in
// this run never shows up here, and a released one still does.
std::vector<JournalEntry> FileTakeJournal::unfinished() {
    std::lock_guard lock(mu_);
    return at_start_;
}

// The repair has to run first, because the summary trusts the header sizes that it corrects. The
// journal entry is left in place whatever the result; only release removes it.
std::optional<app::recording::Take> FileTakeJournal::recover(const JournalEntry& entry) {
    auto facts = repair_wav(entry.path);
    auto summary = facts ? summarize_wav(*sndfile_, entry.path) : std::nullopt;
    if (!summary) {
        log()->warn("take {} is not recovered: {} is missing or not a WAV file", entry.id, entry.path.string());
        return std::nullopt;
    }
    log()->info("take {} recovered from {} ({:.1f} s)", entry.id, entry.path.string(), summary->duration);
    app::recording::Take take;
    take.id = entry.id;
    take.name = entry.name;
    take.file_name = entry.file_name;
    take.service_date = entry.service_date;
    take.path = entry.path;
    take.duration = summary->duration;
    take.peaks = domain::recording::take_peaks(std::move(summary->peaks));
    return take;
}

// An unknown id changes nothing and writes nothing. If an id occurs twice, one call removes the
// first entry only.
void FileTakeJournal::release(const std::string& take_id) {
    std::lock_guard lock(mu_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.id == take_id; });
    if (it == entries_.end()) return;
    entries_.erase(it);
    write_locked();
}

// The caller must hold the mutex. The full list is written each time, and an empty one is stored
// as no file at all.
bool FileTakeJournal::write_locked() {
    std::error_code ec;
    if (entries_.empty()) {
        // Removing a file that does not exist sets no error, so that counts as success.
        std::filesystem::remove(path_, ec);
        // Without this sync a power loss could bring the removed journal back, and with it takes
        // that were already released.
        if (!ec) fs::sync_directory(path_.parent_path());
        return !ec;
    }
    json takes = json::array();
    for (const auto& e : entries_) takes.push_back(entry_to(e));
    // The replace handler puts a substitute character in place of invalid UTF-8; with the default
    // one, dump would throw on such a name or path.
    auto text = json{{"takes", takes}}.dump(2, ' ', false, json::error_handler_t::replace);
    if (auto err = fs::replace_file(path_, text)) {
        log()->error("cannot write the recording journal {}: {}", path_.string(), err.message());
        return false;
    }
    return true;
}

}  // namespace orvane::infra::recording
