#pragma once
// The errors of the songbook's ports and service, and the import requests.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane::app::songbook {

// What the source port reports when it cannot answer.
struct SourceError {
    enum class Kind {
        CollectionNotFound,  // no installed file for the id, or the id is no acceptable file name
        Failed,              // the file cannot be opened or read; `message` says why
    };
    Kind kind;
    std::string message;

    static SourceError collection_not_found() { return {Kind::CollectionNotFound, {}}; }
    static SourceError failed(std::string text) { return {Kind::Failed, std::move(text)}; }
};

// What the writer port reports; passed on by the service unchanged.
struct WriteError {
    enum class Kind {
        CollectionNotFound,
        SongNotFound,  // an update names no stored song
        NumberTaken,   // `message` is the number another song already has
        Failed,
    };
    Kind kind;
    std::string message;

    static WriteError collection_not_found() { return {Kind::CollectionNotFound, {}}; }
    static WriteError song_not_found() { return {Kind::SongNotFound, {}}; }
    static WriteError number_taken(std::string number) { return {Kind::NumberTaken, std::move(number)}; }
    static WriteError failed(std::string text) { return {Kind::Failed, std::move(text)}; }
};

// The errors of reading one collection's songs or one song.
struct SongbookError {
    enum class Kind { CollectionNotFound, SongNotFound, Failed };
    Kind kind;
    std::string message;  // the failure text for Failed
};

// The file's bytes are a view: an upload's stay in the spooled request body, so a file is held
// once, however large.
struct ImportRequest {
    std::optional<std::string> file_name;
    std::optional<std::string> collection_id;
    std::optional<std::string_view> bytes;
    bool overwrite = false;
};

struct ArchiveImportRequest {
    std::string_view bytes;
    std::optional<std::string> file_name;
    std::optional<std::string> collection_id;
    bool overwrite = false;
};

struct ImportError {
    enum class Kind {
        MissingFile,
        EmptyFile,
        NotSqlite,
        InvalidCollectionId,
        CollectionExists,  // `message` is the collection id
        InvalidModule,
        Io,
        Unreadable,  // it passed the songbook test but cannot be read as a collection; not installed
    };
    Kind kind;
    std::string message;
};

struct DeleteError {
    enum class Kind {
        InvalidId,
        NotFound,  // `message` is the normalised collection id
        Failed,
    };
    Kind kind;
    std::string message;
};

}  // namespace orvane::app::songbook
