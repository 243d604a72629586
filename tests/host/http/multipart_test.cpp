/*
 * Feeds hand-written form bodies to the multipart parser and checks the parts, texts and failures
 * that come out. A form is opened from a content type with a body in memory, or from a request
 * whose body may lie in a file, and opening is refused with a text when there is no usable
 * boundary. After that, `next` hands out one part at a time until it gives an empty optional for
 * the end or an error for a broken body. Content is asked of the part itself, so a part can be
 * handed out whose content then fails. Both the end and a failure are lasting: asking again gives
 * the same outcome.
 */
#include "host/http/multipart.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/scratch_dir.hpp"

namespace orvane::host::http {
namespace {

// The bodies below spell out the "--XyZ" delimiters, so they have to change together with this
// boundary.
const std::string kType = "multipart/form-data; boundary=XyZ";

struct Seen {
    std::optional<std::string> name, file_name, content_type;
    std::string content;
};

// Reads every part; the error, when one stops the form.
std::pair<std::vector<Seen>, std::optional<MultipartError>> read_all(MultipartForm& form) {
    std::vector<Seen> parts;
    while (true) {
        auto next = form.next();
        // The result has three outcomes: an error, a part, or an empty optional that marks the
        // regular end of the form.
        if (auto* error = std::get_if<MultipartError>(&next)) return {parts, *error};
        auto& part = std::get<std::optional<MultipartPart>>(next);
        if (!part) return {parts, std::nullopt};
        Seen seen{part->name(), part->file_name(), part->content_type(), {}};
        auto bytes = part->bytes();
        // When the content fails, the part is still listed with empty content, and the failure
        // itself is returned by the following call of `next`.
        if (auto* view = std::get_if<std::string_view>(&bytes)) seen.content = std::string(*view);
        parts.push_back(seen);
    }
}

// A refused form is reported with its text, and the `std::get` below then throws and ends the
// test. The body is passed as a view, and the callers here pass text that outlives the form.
// `error` says how the reading of the body ended.
MultipartForm open_ok(std::string_view body, std::string type = kType, BodyError error = BodyError::None) {
    auto opened = MultipartForm::open(type, body, error);
    if (auto* refusal = std::get_if<std::string>(&opened)) ADD_FAILURE() << *refusal;
    return std::move(std::get<MultipartForm>(opened));
}

TEST(MultipartBoundary, TakesTheBoundaryOfAFormContentTypeOnly) {
    struct Case {
        std::string type;
        std::optional<std::string> boundary;
    };
    // The type and the parameter name are matched without regard to case. A quoted boundary may
    // hold blanks and semicolons. An empty boundary and one of 71 characters are refused, as the
    // standard allows at most 70.
    const Case cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;boundary=abc", "abc"},
        {"multipart/form-data; charset=utf-8; boundary=\"a b;c\"", "a b;c"},
        {"multipart/form-data; BOUNDARY=abc", "abc"},
        {"multipart/form-data", std::nullopt},
        {"multipart/form-data; boundary=", std::nullopt},
        {"multipart/form-data; boundary=" + std::string(71, 'x'), std::nullopt},
        {"multipart/mixed; boundary=abc", std::nullopt},
        {"application/json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(multipart_boundary(c.type), c.boundary);
    }
}

TEST(HeaderParameter, UnquotesUnescapesAndPrefersTheExtendedForm) {
    struct Case {
        std::string value, parameter;
        std::optional<std::string> result;
    };
    // A semicolon inside quotes does not end a parameter. The extended `filename*` wins over the
    // plain one, and its %D0%97%D0%B0%D0%BB decodes to "Зал". If its charset is not supported, the
    // plain name is used, even when it stands later in the header. An empty file name is a result
    // of its own and differs from an absent one.
    const Case cases[] = {
        {"form-data; name=\"file\"; filename=\"My Song.mp3\"", "filename", "My Song.mp3"},
        {"form-data; name=\"file\"; filename=\"My Song.mp3\"", "name", "file"},
        {"form-data; name=title", "name", "title"},
        {"form-data; name=\"a\\\"b\"", "name", "a\"b"},
        {"form-data; name=\"semi;colon\"; filename=x", "filename", "x"},
        {"form-data; filename=\"plain\"; filename*=UTF-8''%D0%97%D0%B0%D0%BB.mp3", "filename", "Зал.mp3"},
        {"form-data; filename*=utf-8'ru'caf%C3%A9", "filename", "café"},
        {"form-data; filename*=iso-8859-1''caf%E9; filename=\"cafe\"", "filename", "cafe"},
        {"form-data; Name=\"x\"", "name", "x"},
        {"form-data; filename=\"\"", "filename", ""},
        {"form-data; name=\"x\"", "filename", std::nullopt},
        {"text/plain; charset=windows-1251", "charset", "windows-1251"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(header_parameter(c.value, c.parameter), c.result);
    }
}

TEST(MultipartForm, ReadsPartsWithTheirHeadersAndExactContent) {
    // Covers what surrounds a part as well as the part itself: text before the first delimiter,
    // blanks after a delimiter, a line that only resembles one, a part without headers, and text
    // after the end. The two @ signs are swapped for NUL bytes afterwards, because a string built
    // from a C literal would stop at the first NUL.
    std::string body =
        "preamble to ignore\r\n"
        "--XyZ\r\n"
        "Content-Disposition: form-data; name=\"code\"\r\n"
        "\r\n"
        "KJV\r\n"
        "--XyZ  \r\n"
        "content-disposition: form-data; name=\"file\"; filename=\"KJV.SQLite3\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "SQLite format 3@@\r\n--Xy-z near miss\r\nend"
        "\r\n--XyZ\r\n"
        "\r\n"
        "no headers at all"
        "\r\n--XyZ--\r\n"
        "epilogue";
    // Binary content: two NUL bytes.
    body.replace(body.find("@@"), 2, std::string(2, '\0'));
    auto form = open_ok(body);
    auto [parts, error] = read_all(form);
    ASSERT_FALSE(error);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].name, "code");
    EXPECT_FALSE(parts[0].file_name);
    // The line break before a delimiter belongs to the delimiter, so the content is "KJV" without
    // it.
    EXPECT_EQ(parts[0].content, "KJV");
    EXPECT_EQ(parts[1].name, "file");
    EXPECT_EQ(parts[1].file_name, "KJV.SQLite3");
    EXPECT_EQ(parts[1].content_type, "application/octet-stream");
    // The length is given because the constructor would otherwise stop at the first NUL. It adds
    // up as 15 for "SQLite format 3", 2 NULs, 2 for the line break, 16 for the near miss, 2 for
    // the next break and 3 for "end", which makes 40.
    EXPECT_EQ(parts[1].content, std::string("SQLite format 3\0\0\r\n--Xy-z near miss\r\nend", 40));
    EXPECT_FALSE(parts[2].name);
    EXPECT_EQ(parts[2].content, "no headers at all");
    // The end stays the end.
    auto again = form.next();
    ASSERT_TRUE(std::holds_alternative<std::optional<MultipartPart>>(again));
    EXPECT_FALSE(std::get<std::optional<MultipartPart>>(again));
}

TEST(MultipartForm, EmptyPartsAndAnEmptyForm) {
    // Of the three line breaks in a row, the first ends the header, the second is the empty line
    // after the headers and the third belongs to the delimiter. Nothing is left for the content.
    auto form = open_ok("--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\"\r\n\r\n\r\n--XyZ--");
    auto [parts, error] = read_all(form);
    ASSERT_FALSE(error);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "");

    // A closing delimiter alone is a valid form without parts, whereas a body with no bytes at all
    // is an error in the next test.
    auto empty = open_ok("--XyZ--\r\n");
    auto [none, none_error] = read_all(empty);
    EXPECT_FALSE(none_error);
    EXPECT_TRUE(none.empty());
}

TEST(MultipartForm, BrokenBodiesFailWithTheReadersText) {
    struct Case {
        const char* label;
        std::string body;
        std::size_t parts_before;  // parts handed out before the failure
        bool content_failed;       // the last part handed out could not give its content
    };
    // The failure shows up at the point where the parser meets the damage. With "content cut
    // short" the headers are whole, so the part is handed out and its content fails. With "no
    // closing delimiter" the content "x" is complete, but the final "--XyZ" is followed by neither
    // dashes nor a line break, so only the next call fails.
    const Case cases[] = {
        {"empty body", "", 0, false},
        {"no delimiter", "just text", 0, false},
        {"delimiter glued to the preamble", "text--XyZ\r\n\r\nx", 0, false},
        {"garbage after the delimiter", "--XyZ junk\r\n\r\nx\r\n--XyZ--", 0, false},
        {"headers never end", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n", 0, false},
        {"header line without a colon", "--XyZ\r\nnonsense\r\n\r\nx\r\n--XyZ--", 0, false},
        {"content cut short", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nhalf a fi", 1, true},
        {"no closing delimiter", "--XyZ\r\n\r\nx\r\n--XyZ", 1, false},
        {"oversized header block",
         "--XyZ\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\nx\r\n--XyZ--", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto form = open_ok(c.body);
        std::size_t handed = 0;
        bool content_failed = false;
        std::optional<MultipartError> error;
        while (!error) {
            auto next = form.next();
            if (auto* e = std::get_if<MultipartError>(&next)) {
                error = *e;
                break;
            }
            auto& part = std::get<std::optional<MultipartPart>>(next);
            ASSERT_TRUE(part) << "the form ended without a failure";
            ++handed;
            auto bytes = part->bytes();
            // Set anew for each part, so after the loop it tells about the last part handed out.
            content_failed = std::holds_alternative<MultipartError>(bytes);
            if (content_failed) EXPECT_EQ(std::get<MultipartError>(bytes).message, kMultipartFailure);
        }
        EXPECT_EQ(error->message, kMultipartFailure);
        // A malformed body must not be reported as one that is too large, since callers tell the
        // two apart by this flag.
        EXPECT_FALSE(error->too_large);
        EXPECT_EQ(handed, c.parts_before);
        EXPECT_EQ(content_failed, c.content_failed);
        // A failed form stays failed.
        EXPECT_TRUE(std::holds_alternative<MultipartError>(form.next()));
    }
}

TEST(MultipartForm, ABodyCutAtTheLimitSaysSo) {
    // The headers arrived before the cut, so the part is still handed out. The failure comes with
    // its content and again with the next call, both times marked as too large.
    auto cut = open_ok("--XyZ\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nbytes up to the li", kType,
                       BodyError::TooLarge);
    auto next = cut.next();
    auto& part = std::get<std::optional<MultipartPart>>(next);
    ASSERT_TRUE(part);
    auto bytes = part->bytes();
    ASSERT_TRUE(std::holds_alternative<MultipartError>(bytes));
    EXPECT_TRUE(std::get<MultipartError>(bytes).too_large);
    auto after = cut.next();
    ASSERT_TRUE(std::holds_alternative<MultipartError>(after));
    EXPECT_TRUE(std::get<MultipartError>(after).too_large);

    // Refused before a byte was read: nothing but the failure.
    auto declared = open_ok("", kType, BodyError::TooLarge);
    auto first = declared.next();
    ASSERT_TRUE(std::holds_alternative<MultipartError>(first));
    EXPECT_TRUE(std::get<MultipartError>(first).too_large);

    // The body is complete and well formed, yet a failed read makes the very first call fail, and
    // not as too large.
    auto broken = open_ok("--XyZ\r\n\r\nx\r\n--XyZ--", kType, BodyError::ReadFailed);
    auto failed = broken.next();
    ASSERT_TRUE(std::holds_alternative<MultipartError>(failed));
    EXPECT_FALSE(std::get<MultipartError>(failed).too_large);
}

TEST(MultipartForm, TextIsDecodedFromThePartsCharset) {
    // The same word comes once as UTF-8 without a charset and once as windows-1251 bytes, and both
    // must give the same text. An unknown charset is read as UTF-8, where the stray 0xFF turns
    // into U+FFFD, written as EF BF BD.
    std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nЗакат\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"b\"\r\nContent-Type: text/plain; charset=windows-1251\r\n\r\n"
        "\xC7\xE0\xEA\xE0\xF2\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"c\"\r\nContent-Type: text/plain; charset=bogus\r\n\r\n"
        "ok\xFF\r\n"
        "--XyZ--";
    auto form = open_ok(body);
    std::vector<std::string> texts;
    while (true) {
        auto next = form.next();
        auto& part = std::get<std::optional<MultipartPart>>(next);
        if (!part) break;
        auto text = part->text();
        ASSERT_TRUE(std::holds_alternative<std::string>(text));
        texts.push_back(std::get<std::string>(text));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Закат", "Закат", "ok\xEF\xBF\xBD"}));
}

TEST(MultipartForm, RequestsAreRefusedWithoutAFormBoundaryAndReadFromTheSpooledFile) {
    HttpRequest json;
    json.headers.add("Content-Type", "application/json");
    json.body = "{}";
    auto refused = MultipartForm::open(json);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused), kMultipartRefusal);

    testing::ScratchDir dir;
    HttpRequest upload;
    // The header name is in lower case here and capitalised in the request above, so the lookup
    // must ignore case.
    upload.headers.add("content-type", kType);
    // The content is 1 << 20 bytes, that is 1048576, and the form must be read from the file
    // because the request's own `body` is left unset.
    upload.body_file = dir.write("upload.part", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; "
                                                "filename=\"x.bin\"\r\n\r\n" + std::string(1 << 20, 'z') +
                                                    "\r\n--XyZ--\r\n");
    auto opened = MultipartForm::open(upload);
    ASSERT_TRUE(std::holds_alternative<MultipartForm>(opened));
    auto [parts, error] = read_all(std::get<MultipartForm>(opened));
    ASSERT_FALSE(error);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content.size(), std::size_t(1) << 20);

    // The copy keeps the valid content type and differs only in the path. A missing file does not
    // stop the form from opening, and the first `next` reports it.
    HttpRequest gone = upload;
    gone.body_file = dir.path() / "missing.part";
    auto missing = MultipartForm::open(gone);
    ASSERT_TRUE(std::holds_alternative<MultipartForm>(missing));
    EXPECT_TRUE(std::holds_alternative<MultipartError>(std::get<MultipartForm>(missing).next()));
}

}  // namespace
}  // namespace orvane::host::http
