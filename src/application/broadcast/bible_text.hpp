#pragma once
// What verse slides read of the Bible: a translation's books and one chapter's verses. The
// scripture service stands behind it; the records carry only the fields slides use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::app::broadcast {

struct BibleBook {
    std::string code;  // three letters; matched against a requested code ignoring ASCII case
    std::string name;
    std::string short_name;
    bool operator==(const BibleBook&) const = default;
};

struct BibleVerse {
    std::uint32_t verse = 0;
    std::string text;  // markup already cleaned
    bool operator==(const BibleVerse&) const = default;
};

class BibleText {
public:
    virtual ~BibleText() = default;
    // The translation's books in module order; absent when the code names no valid module. A
    // module without readable books gives a built-in list instead.
    virtual std::optional<std::vector<BibleBook>> books(const std::string& translation) = 0;
    // The chapter's verses in order; empty for an invalid translation or an unknown book, never
    // a stand-in verse.
    virtual std::vector<BibleVerse> chapter_verses_strict(const std::string& translation, const std::string& book_code,
                                                          std::uint32_t chapter) = 0;
};

}  // namespace orvane::app::broadcast
