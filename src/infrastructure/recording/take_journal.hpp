#pragma once
// The journal of take files being written: "recording_journal.json" in the data directory. An
// entry is written before its file gets any audio and removed once the take is listed and
// saved, so after a crash every unfinished take file can be repaired and listed again.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/recording/ports.hpp"
#include "infrastructure/recording/sndfile_library.hpp"

namespace orvane::infra::recording {

inline constexpr const char* kJournalFile = "recording_journal.json";

// The journal file's entries; none when the text is not a whole journal.
std::optional<std::vector<app::recording::JournalEntry>> parse_take_journal(std::string_view text);

class FileTakeJournal final : public app::recording::TakeJournal {
public:
    // Reads the journal; one that cannot be read is kept as "<name>.bad" and ignored.
    // The library reads the takes that are recovered.
    explicit FileTakeJournal(std::filesystem::path data_dir,
                             std::shared_ptr<SndfileLibrary> sndfile = std::make_shared<SndfileLibrary>());

    // Names a take file before audio goes into it; false when the journal could not be written.
    bool add(const app::recording::JournalEntry& entry);

    std::vector<app::recording::JournalEntry> unfinished() override;
    std::optional<app::recording::Take> recover(const app::recording::JournalEntry& entry) override;
    void release(const std::string& take_id) override;

private:
    bool write_locked();

    std::filesystem::path path_;
    std::shared_ptr<SndfileLibrary> sndfile_;
    std::mutex mu_;
    std::vector<app::recording::JournalEntry> entries_;
    std::vector<app::recording::JournalEntry> at_start_;
};

}  // namespace orvane::infra::recording
