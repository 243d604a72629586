/*
 * Turns marked-up verse text into plain text in three passes: tags out, entities decoded, white
 * space collapsed. The order matters. Decoding after the tags are gone keeps "&lt;b&gt;" as the
 * literal text "<b>", and collapsing last also folds the spaces that "&nbsp;" leaves behind.
 */
#include "domain/scripture/verse.hpp"

#include <array>

#include "domain/shared/text.hpp"

namespace orvane::domain::scripture {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The markup is ASCII, so it is matched on bytes; a byte of a multi-byte character can never
// be taken for one of its characters.
bool opens(std::string_view rest, char letter) {
    return rest.size() >= 3 && rest[0] == '<' && lower_ascii(rest[1]) == letter && rest[2] == '>';
}
bool closes(std::string_view rest, char letter) {
    return rest.size() >= 4 && rest[0] == '<' && rest[1] == '/' && lower_ascii(rest[2]) == letter && rest[3] == '>';
}

std::string strip_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One flag for each dropped element lets different ones nest: in "a<f>b<S>1</S>c</f>d" the
    // footnote flag stays set after the number closes, so "ad" remains. `in_tag` covers other tags
    // and is never set together with the three flags, since each is entered only outside the
    // other.
    bool in_tag = false, strongs = false, heading = false, footnote = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto rest = text.substr(pos);
        if (!in_tag && (opens(rest, 's') || opens(rest, 'h') || opens(rest, 'f'))) {
            char letter = lower_ascii(rest[1]);
            (letter == 's' ? strongs : letter == 'h' ? heading : footnote) = true;
            pos += 3;
        } else if (footnote && closes(rest, 'f')) {
            footnote = false;
            pos += 4;
        } else if (strongs && closes(rest, 's')) {
            strongs = false;
            pos += 4;
        } else if (heading && closes(rest, 'h')) {
            heading = false;
            pos += 4;
        } else if (strongs || heading || footnote) {
            // Dropped content is skipped byte by byte, so closing tags inside it are still
            // noticed.
            ++pos;
        } else {
            char c = text[pos++];
            // A closing tag with no matching open one also lands here and is dropped like an
            // ordinary tag.
            if (c == '<') {
                in_tag = true;
            } else if (in_tag) {
                if (c == '>') in_tag = false;
            } else {
                out.push_back(c);
            }
        }
    }
    return out;
}

// `from` must not be empty, or the search would hit the same position forever. Replaced text is
// not searched again within one call.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        auto hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos);
    text = std::move(out);
}

std::string collapse_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    bool pending_space = false;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t cp = next_utf8(text, pos);
        if (is_white_space(cp)) {
            // White space only sets a flag, and the space is written when a further character
            // follows. Leading runs are ignored because `out` is still empty, and trailing ones
            // never get written.
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

}  // namespace

std::string clean_verse_text(std::string_view marked_up) {
    auto text = strip_markup(marked_up);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEntities{{
        {"&nbsp;", " "}, {"&quot;", "\""}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
    }};
    for (const auto& [from, to] : kEntities) replace_all(text, from, to);
    return collapse_white_space(text);
}

}  // namespace orvane::domain::scripture
