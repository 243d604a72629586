#pragma once
// MyBible book numbers and the three-character book codes the system names books by, and the
// book record of one translation. Pure rules; safe on any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::domain::scripture {

// The code given for a number outside the book table.
inline constexpr const char* kUnknownBookCode = "UNK";
// Books numbered from here on belong to the New Testament (so Maccabees and 3ES, 462 to 468, do not).
inline constexpr std::uint32_t kFirstNewTestamentNumber = 470;

// The number of a code after full Unicode upper-casing ("jhn" and "JHN" give 500), the eleven
// long aliases ("1COR", "1THES", ...) included; nothing for any other text, blanks included.
std::optional<std::uint32_t> book_code_to_num(std::string_view code);
// The code of a number of the table, else "UNK".
std::string book_num_to_code(std::uint32_t number);

struct Book {
    std::string code;
    std::string name;        // shown to operators
    std::string short_name;  // shown in lists
    std::uint32_t chapters_count = 0;
    bool new_testament = false;

    // A row of a module's books table: names trimmed, each falling back to the other and then
    // to the code.
    static Book from_module_row(std::uint32_t number, std::string_view short_name, std::string_view long_name,
                                std::uint32_t chapters_count);

    bool operator==(const Book&) const = default;
};

}  // namespace orvane::domain::scripture
