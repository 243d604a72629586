#pragma once
// The export of takes as one stored ZIP archive, sent from disk while it goes out. Every size
// is known in advance: the selection, the refusals and the archive's length are settled, and
// each file's checksum computed, before the first byte is sent. Each file is opened once for
// both reads; a file that changes between them ends the archive early instead of sending one
// whose data does not match its checksum.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/recording/recording_track.hpp"
#include "infrastructure/archive/zip_writer.hpp"

namespace orvane::infra::recording {

// The archive, read from its start in pieces. `read` blocks (it reads the files).
class RecordingsZip {
public:
    virtual ~RecordingsZip() = default;
    virtual std::uint64_t length() const = 0;
    // The entry names in archive order.
    virtual const std::vector<std::string>& names() const = 0;
    // Up to `capacity` next bytes; none when a file can no longer be read as it was measured.
    virtual std::optional<std::size_t> read(char* out, std::size_t capacity) = 0;
};

struct ZipOutcome {
    struct Empty {};     // no take of the selection has a readable file
    struct TooLarge {};  // the archive does not fit the ZIP format's 16- and 32-bit fields
    std::variant<std::shared_ptr<RecordingsZip>, Empty, TooLarge> value;
};

// The takes of the selection (`filter` a service date, or none for all) in list order, each
// packed from its recording (never the trimmed copy) under its stored file name; names are made
// unique and safe single path segments. Takes whose file is missing or unreadable are left out.
ZipOutcome build_recordings_zip(const std::vector<domain::recording::RecordingTrack>& takes,
                                const std::filesystem::path& directory, const std::optional<std::string>& filter);

}  // namespace orvane::infra::recording
