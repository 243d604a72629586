#pragma once
// Verses as the system hands them out, and the clean-up of MyBible's marked-up verse text.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::domain::scripture {

struct Verse {
    std::string book_code;  // as the caller asked for it, or derived from the module's number in a search
    std::string text;       // cleaned of markup
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;

    bool operator==(const Verse&) const = default;
};

// One verse in two translations side by side; `secondary_text` is empty when the second
// translation has no verse of that number.
struct DualVerse {
    std::string book_code;
    std::string text;
    std::string secondary_text;
    std::uint32_t chapter = 0;
    std::uint32_t verse = 0;

    bool operator==(const DualVerse&) const = default;
};

// Plain text of a marked-up verse: Strong's numbers (<S>), headings (<h>) and footnotes (<f>)
// dropped with their content (they nest), other tags dropped keeping their content, five
// entities decoded (&nbsp; &quot; &amp; &lt; &gt;, in that order), and white space collapsed
// to single spaces with none at either end. An unclosed tag swallows the rest.
std::string clean_verse_text(std::string_view marked_up);

}  // namespace orvane::domain::scripture
