/*
 * Checks the conversion of bytes in a named charset to UTF-8. An empty or unknown charset name
 * means UTF-8, and what cannot be read becomes U+FFFD, so broken input still gives text.
 */
#include "domain/shared/charset.hpp"

#include <gtest/gtest.h>

namespace orvane::domain {
namespace {

TEST(DecodeToUtf8, ReadsTheNamedCharsetAndReplacesWhatItCannotRead) {
    struct Case {
        const char* label;
        std::string bytes, charset, utf8;
    };
    // A lead byte cut off at the end gives one replacement character, but an encoded surrogate
    // gives three, one for each of its bytes.
    const Case cases[] = {
        {"utf-8 by default", "Зал", "", "Зал"},
        {"unknown name falls back to utf-8", "Зал", "no-such-charset", "Зал"},
        {"windows-1251", "\xC7\xE0\xEB", "windows-1251", "Зал"},
        {"alias and case", "\xC7\xE0\xEB", "CP1251", "Зал"},
        {"koi8-r", "\xFA\xC1\xCC", "koi8-r", "Зал"},
        {"latin-1", "caf\xE9", "ISO-8859-1", "café"},
        {"utf-16le", std::string("\x17\x04\x30\x04", 4), "UTF-16LE", "За"},
        {"broken utf-8 byte", "a\xFF" "b", "utf-8", "a\xEF\xBF\xBD" "b"},
        {"truncated utf-8 at the end", "ab\xD0", "", "ab\xEF\xBF\xBD"},
        {"lone surrogate encoded in utf-8", "\xED\xA0\x80", "", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"illegal byte of a multi-byte set", "\x82\xA0\xFF", "Shift_JIS", "\xE3\x81\x82\xEF\xBF\xBD"},
        {"astral character", "\xF0\x9F\x8E\xB5", "", "\xF0\x9F\x8E\xB5"},
        {"empty", "", "windows-1251", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decode_to_utf8(c.bytes, c.charset), c.utf8);
    }
}

TEST(DecodeToUtf8, DecodesTextLongerThanOneSlice) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "\xD0\x96";  // Ж, split across slice edges
    // A letter split between two slices has to be carried over; decoding each half alone would put
    // replacement characters in the middle of the text.
    EXPECT_EQ(decode_to_utf8(bytes, ""), bytes);
    std::string cp1251(150000, '\xC6');
    auto out = decode_to_utf8(cp1251, "windows-1251");
    // Each Windows-1251 byte becomes two bytes of UTF-8, so the output is twice as long as the
    // input.
    ASSERT_EQ(out.size(), 300000u);
    EXPECT_EQ(out.substr(0, 2), "\xD0\x96");
}

}  // namespace
}  // namespace orvane::domain
