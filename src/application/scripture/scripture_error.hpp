#pragma once
// Why a scripture operation failed. Reading fails only on a translation code that breaks the
// module name rules; the other cases belong to installing and removing modules.
#include <string>

namespace orvane::app::scripture {

struct ScriptureError {
    enum class Kind {
        InvalidTranslation,     // the module name rule's message
        InvalidModuleCode,      // the module name rule's message
        MissingDownloadUrl,
        DownloadUrlNotAllowed,
        EmptyFile,
        TooLarge,
        InvalidArchive,         // the archive reader's text
        NotASqliteModule,
        ModuleExists,           // the module code
        InvalidModule,          // the validation text
        ModuleNotFound,         // the module code
        StorageFailed,          // the file-system failure's text
    };
    Kind kind;
    std::string payload;

    bool operator==(const ScriptureError&) const = default;
};

}  // namespace orvane::app::scripture
