#pragma once
// One installed Bible translation as the store describes it.
#include <string>
#include <string_view>

namespace orvane::domain::scripture {

struct Translation {
    std::string code;  // the module code
    std::string name;
    std::string short_name;
    std::string language;
    std::string file_path;  // the module file's path as the data directory gives it
    bool has_apocrypha = false;

    // The name is the description unless it is empty (blanks count as a name); the short name
    // is always the code.
    static Translation from_module(std::string_view code, std::string_view description, std::string_view language,
                                   bool has_apocrypha, std::string_view file_path);

    bool operator==(const Translation&) const = default;
};

}  // namespace orvane::domain::scripture
