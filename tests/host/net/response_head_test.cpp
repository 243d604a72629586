// The answer head written without Beast's serializer must be the bytes Beast writes for the
// same answer: each case is serialised both ways and compared, and the fields Beast would
// rewrite send the answer back to Beast.
#include "host/net/response_head.hpp"

#include <gtest/gtest.h>

#include <boost/beast/http.hpp>
#include <sstream>

namespace orvane::host::net {
namespace {

namespace bhttp = boost::beast::http;

// What the server wrote through Beast before: the same steps, in the same order.
std::string through_beast(const http::HttpResponse& res, unsigned version, bool keep_alive, bool head) {
    // A status below 200, 204 or 304 carries neither body nor Content-Length. The odd code 42
    // falls under the first condition too, so the text "odd" in its case below is written by
    // neither path.
    const bool bodiless = res.status < 200 || res.status == 204 || res.status == 304;
    bhttp::response<bhttp::span_body<const char>> out;
    out.version(version);
    // Beast throws here for a status above 999, so the 1000 case is tried in the other test and
    // never passes through this function.
    out.result(res.status);
    // insert() keeps earlier fields of the same name where set() would replace them, so "X-A" and
    // "x-a" both reach the output.
    for (const auto& f : res.headers.fields()) out.insert(f.name, f.value);
    auto body = res.body_view();
    if (!head && !bodiless) out.body() = boost::span<const char>(body.data(), body.size());
    // The length is set for HEAD as well, although no body follows: the json case announces 13
    // bytes either way.
    if (!bodiless) out.content_length(res.body_size());
    out.keep_alive(keep_alive);
    std::ostringstream os;
    os << out;
    return os.str();
}

http::HttpResponse answer(unsigned status, std::vector<std::pair<std::string, std::string>> fields, std::string body) {
    http::HttpResponse res;
    res.status = status;
    for (auto& [name, value] : fields) res.headers.add(name, value);
    res.body = std::move(body);
    return res;
}

TEST(ResponseHead, MatchesBeastByteForByte) {
    const std::vector<std::pair<std::string, std::string>> json = {{"Content-Type", "application/json"},
                                                                   {"vary", "origin"}};
    struct Case {
        std::string name;
        http::HttpResponse res;
    };
    std::vector<Case> cases = {
        {"json", answer(200, json, R"({"live":true})")},
        {"no fields, empty body", answer(200, {}, "")},
        {"created", answer(201, json, "{}")},
        {"no content", answer(204, json, "")},
        {"not modified", answer(304, {{"ETag", "\"abc\""}}, "")},
        {"continue", answer(100, {}, "")},
        {"method not allowed", answer(405, {{"Allow", "GET,HEAD"}}, "")},
        {"code without a reason", answer(299, json, "x")},
        {"code below a hundred", answer(42, {}, "odd")},
        {"repeated field, blanks around values", answer(404, {{"X-A", " one\t"}, {"x-a", "two "}, {"X-Empty", ""}}, "nf")},
        {"utf-8 body", answer(200, {{"Content-Type", "text/plain; charset=utf-8"}}, "Слава в вышних Богу")},
    };
    http::HttpResponse fixed;
    fixed.static_body = std::string_view("built in");
    fixed.body = "ignored";
    // Both bodies are filled and differ in length, 8 bytes against 7, so a head that counted a
    // different one than body_size() does would not match.
    cases.push_back({"static body", fixed});

    // Twelve answers, two versions, two keep-alive settings and GET against HEAD make 96
    // comparisons.
    for (const auto& c : cases)
        for (unsigned version : {10u, 11u})
            for (bool keep_alive : {true, false})
                for (bool head : {false, true}) {
                    SCOPED_TRACE(c.name + " HTTP/" + std::to_string(version) + (keep_alive ? " keep-alive" : " close") +
                                 (head ? " HEAD" : ""));
                    const bool bodiless = c.res.status < 200 || c.res.status == 204 || c.res.status == 304;
                    // The text already in the buffer must survive, since the head is appended and
                    // does not replace what is there.
                    std::string ours = "left";
                    ASSERT_TRUE(append_response_head(ours, c.res, version, keep_alive, bodiless));
                    // append_response_head writes the head alone and is not told about HEAD, so
                    // the body is added here under the same condition as in through_beast.
                    if (!head && !bodiless) ours += c.res.body_view();
                    EXPECT_EQ(ours, "left" + through_beast(c.res, version, keep_alive, head));
                }
}

TEST(ResponseHead, FieldsBeastRewritesOrRefusesAreLeftToIt) {
    // The mixed case of the names shows that the match ignores case. The last two have a value and
    // a name of 70000 bytes, more than the 16-bit lengths Beast keeps for a field can hold.
    const std::pair<std::string, std::string> fields[] = {
        {"Connection", "close"},
        {"connection", "upgrade"},
        {"Content-Length", "5"},
        {"TRANSFER-ENCODING", "chunked"},
        {"X-Huge", std::string(70000, 'v')},
        {std::string(70000, 'n'), "v"},
    };
    for (const auto& [name, value] : fields) {
        SCOPED_TRACE(name.substr(0, 20));
        std::string out = "kept";
        // An acceptable field stands before the refused one, so a refusal found halfway must still
        // leave the buffer exactly as it was.
        EXPECT_FALSE(append_response_head(out, answer(200, {{"Content-Type", "text/plain"}, {name, value}}, "hello"), 11,
                                          true, false));
        EXPECT_EQ(out, "kept");
    }
    std::string out;
    EXPECT_FALSE(append_response_head(out, answer(1000, {}, ""), 11, true, false));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace orvane::host::net
