/*
 * Builds a translation record by copying the caller's views into strings of its own, so the record
 * stays valid after the module's buffers are gone.
 */
#include "domain/scripture/translation.hpp"

namespace orvane::domain::scripture {

Translation Translation::from_module(std::string_view code, std::string_view description, std::string_view language,
                                     bool has_apocrypha, std::string_view file_path) {
    Translation t;
    t.code = std::string(code);
    t.name = std::string(description.empty() ? code : description);
    t.short_name = std::string(code);
    t.language = std::string(language);
    t.file_path = std::string(file_path);
    t.has_apocrypha = has_apocrypha;
    return t;
}

}  // namespace orvane::domain::scripture
