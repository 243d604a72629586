// The scripture service over in-memory ports: the outcome table of every read, the demo
// content and what the service passes to the ports.
#include "application/scripture/scripture_service.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace orvane::app::scripture {
namespace {

using domain::scripture::Book;
using domain::scripture::DualVerse;
using domain::scripture::Translation;
using domain::scripture::Verse;

// Modules by code; a module's path is "/m/{code}".
struct Module {
    // Either half may stay empty: the verse tests give {{}, verses}, the book test gives {books,
    // {}}. The reads do not check one against the other.
    std::vector<RawBook> books;
    std::vector<RawVerse> verses;
};

// One object serves as both the store and the source, so a path handed out by locate or list is
// one the reads understand. It also records the searches and counts the lookups, which lets tests
// prove that a call stopped early.
class MemoryModules final : public ModuleStore, public ScriptureSource {
public:
    std::map<std::string, Module> modules;
    std::vector<std::string> order;  // the folder's order of listing
    // Path, query and limit of each search, as the service passed them.
    std::vector<std::tuple<std::string, std::string, std::int64_t>> searches;
    // Counts failed lookups as well, so zero means the store was never asked.
    int locates = 0;

    // Add each code once: a second add would replace the module in the map but list the code
    // twice.
    void add(const std::string& code, Module module) {
        modules[code] = std::move(module);
        order.push_back(code);
    }

    std::vector<Translation> list() override {
        std::vector<Translation> out;
        for (const auto& code : order) out.push_back(Translation::from_module(code, "", "ru", false, "/m/" + code));
        return out;
    }
    std::optional<std::string> locate(const std::string& code) override {
        ++locates;
        if (!modules.count(code)) return std::nullopt;
        return "/m/" + code;
    }
    Expected<Translation, domain::ModuleInstallError> install(const domain::ModuleCode&, std::string_view, bool,
                                                              bool) override {
        // Installing and removing play no part in these tests, so both simply answer with an
        // error.
        return fail(domain::ModuleInstallError::io("not here"));
    }
    std::optional<std::string> remove(const std::string&) override { return "not here"; }

    // Cuts the three characters of "/m/", so "/m/RST" becomes "RST". at() throws for an unknown
    // module, so a read with a path the store never gave out fails the test.
    const Module& at(const std::string& path) { return modules.at(path.substr(3)); }
    std::vector<RawBook> books(const std::string& path) override { return at(path).books; }
    std::vector<RawVerse> verses(const std::string& path, std::uint32_t book, std::uint32_t chapter) override {
        std::vector<RawVerse> out;
        // Keeps the module's own order and does no sorting; a chapter without verses gives an
        // empty list, not an error.
        for (const auto& v : at(path).verses)
            if (v.book_number == book && v.chapter == chapter) out.push_back(v);
        return out;
    }
    std::vector<RawVerse> search(const std::string& path, const std::string& query, std::int64_t limit) override {
        searches.emplace_back(path, query, limit);
        std::vector<RawVerse> out;
        // Plain byte search, so case and spaces count. The limit holds for this one module, and
        // the scan goes on after it is reached without adding more.
        for (const auto& v : at(path).verses)
            if (v.text.find(query) != std::string::npos && std::int64_t(out.size()) < limit) out.push_back(v);
        return out;
    }
};

// Makes verses 1 to count with markup in the text. With prefix "w", verse 1 is "w <S>1</S>1", and
// the service must return "w 1": the tag goes together with its content. If only the tags went,
// the result would be "w 11".
std::vector<RawVerse> chapter_of(std::uint32_t book, std::uint32_t chapter, std::uint32_t count,
                                 const std::string& prefix) {
    std::vector<RawVerse> out;
    for (std::uint32_t v = 1; v <= count; ++v)
        out.push_back({prefix + " <S>" + std::to_string(v) + "</S>" + std::to_string(v), book, chapter, v});
    return out;
}

class ScriptureServiceTest : public ::testing::Test {
protected:
    // The service is built while the store is empty, and tests add modules later, so a module has
    // to be found at the time of the call.
    ScriptureServiceTest() {
        ScripturePorts ports;
        ports.store = files;
        ports.source = files;
        service = std::make_unique<ScriptureService>(ports);
    }
    std::vector<std::string> codes(const std::vector<Book>& books) {
        std::vector<std::string> out;
        for (const auto& b : books) out.push_back(b.code);
        return out;
    }

    std::shared_ptr<MemoryModules> files = std::make_shared<MemoryModules>();
    std::unique_ptr<ScriptureService> service;
};

// The demo list in its expected order, used both for a missing module and for an installed one
// without books.
const std::vector<std::string> kDemoBooks = {"GEN", "PSA", "JHN"};

TEST_F(ScriptureServiceTest, InvalidTranslationCodesAreTheOnlyReadingError) {
    // A slash, a colon, an empty code and leading dots. The reads all refuse these, but
    // chapter_verses_strict returns a plain list, so there a refusal shows as an empty one.
    for (const char* bad : {"a/b", "a:b", "", "..x"}) {
        SCOPED_TRACE(bad);
        auto books = service->books(bad);
        ASSERT_FALSE(books);
        EXPECT_EQ(books.error().kind, ScriptureError::Kind::InvalidTranslation);
        EXPECT_FALSE(books.error().payload.empty());
        EXPECT_FALSE(service->verses(bad, "JHN", 3));
        EXPECT_TRUE(service->chapter_verses_strict(bad, "JHN", 3).empty());
        // The bad code is tried on each side in turn, with the other side left to its default, so
        // both are shown to be checked.
        EXPECT_FALSE(service->dual_verses("JHN", 3, std::string(bad), std::nullopt));
        EXPECT_FALSE(service->dual_verses("JHN", 3, std::nullopt, std::string(bad)));
    }
    EXPECT_EQ(service->books("a:b").error().payload, "Недопустимый символ в имени модуля: ':'");
    // The codes were refused before the store was asked for a path.
    EXPECT_EQ(files->locates, 0);
}

TEST_F(ScriptureServiceTest, BooksComeFromTheModuleOrTheDemoList) {
    EXPECT_EQ(codes(service->books("NONE").value()), kDemoBooks);
    files->add("EMPTY", {});
    EXPECT_EQ(codes(service->books("EMPTY").value()), kDemoBooks);
    // Three rows for the fallbacks. Book number 10 becomes GEN and 500 becomes JHN. The second row
    // has no long name, so it takes the short one, "Ин". Number 999 is not known: the book stays
    // in the list as UNK and is not dropped.
    files->add("RST", {{{"Быт", "Бытие", 50u, 10}, {"Ин", "", std::nullopt, 500}, {"", "", 2u, 999}}, {}});
    auto books = service->books(" RST. ").value();  // the code is normalised like every module name
    ASSERT_EQ(books.size(), 3u);
    EXPECT_EQ(books[0], (Book{"GEN", "Бытие", "Быт", 50, false}));
    EXPECT_EQ(books[1], (Book{"JHN", "Ин", "Ин", 1, true}));  // no chapter count counts one
    EXPECT_EQ(books[2].code, "UNK");
}

TEST_F(ScriptureServiceTest, VersesOutcomesWithAndWithoutAModule) {
    // Not installed: only exactly "JHN" 3 gives the demo verse.
    EXPECT_EQ(service->verses("NONE", std::string("JHN"), 3u).value().size(), 1u);
    // The demo match goes by the exact spelling, although an installed module does find "jhn".
    EXPECT_TRUE(service->verses("NONE", std::string("jhn"), 3u).value().empty());
    EXPECT_TRUE(service->verses("NONE", std::string("XYZ"), 1u).value().empty());
    // The strict read never turns to the demo verse, even for the one place that has it.
    EXPECT_TRUE(service->chapter_verses_strict("NONE", "JHN", 3).empty());

    // Chapter 2 is left out on purpose; the checks further down use it as the empty chapter of an
    // installed module.
    auto john = chapter_of(500, 1, 3, "w");
    auto john3 = chapter_of(500, 3, 2, "t");
    john.insert(john.end(), john3.begin(), john3.end());
    files->add("RST", {{}, john});
    // Defaults: John 1.
    auto first = service->verses("RST", std::nullopt, std::nullopt).value();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], (Verse{"JHN", "w 1", 1, 1}));
    // The asked code labels every verse unchanged.
    auto lower = service->verses("RST", std::string("jhn"), 1u).value();
    ASSERT_EQ(lower.size(), 3u);
    // The lower-case code finds book 500, yet the verses carry it as it was asked for.
    EXPECT_EQ(lower[2].book_code, "jhn");
    EXPECT_EQ(service->chapter_verses_strict("RST", "jhn", 3),
              (std::vector<Verse>{{"jhn", "t 1", 3, 1}, {"jhn", "t 2", 3, 2}}));
    // An installed module's own JHN 3 wins over the demo; an empty chapter falls back.
    EXPECT_EQ(service->verses("RST", std::string("JHN"), 3u).value().size(), 2u);
    // The fallback follows the demo rule again, and that covers only chapter 3, so chapter 2 stays
    // empty.
    EXPECT_TRUE(service->verses("RST", std::string("JHN"), 2u).value().empty());
    EXPECT_TRUE(service->chapter_verses_strict("RST", "JHN", 2).empty());
    EXPECT_TRUE(service->chapter_verses_strict("RST", "XYZ", 1).empty());
    // An empty code is not a missing one: std::nullopt would have read John 1 and given three
    // verses.
    EXPECT_TRUE(service->verses("RST", std::string(""), 1u).value().empty());
}

TEST_F(ScriptureServiceTest, DualVersesOutcomes) {
    // Neither default translation installed: the demo verse 16 of John 1.
    auto demo = service->dual_verses(std::nullopt, std::nullopt, std::nullopt, std::nullopt).value();
    // Chapter 1 comes from the default place and 16 from the demo verse itself.
    EXPECT_EQ(demo, (std::vector<DualVerse>{
                        {"JHN", "Ибо так возлюбил Бог мир...", "For God so loved the world...", 1, 16}}));

    // Installing these two changes the answer of the same call without arguments, which shows that
    // they are the default pair. The primary has 20 verses and the secondary 18, so verses 19 and
    // 20 have no partner.
    files->add("RST+", {{}, chapter_of(500, 1, 20, "p")});
    files->add("WEB", {{}, chapter_of(500, 1, 18, "s")});
    auto both = service->dual_verses(std::nullopt, std::nullopt, std::nullopt, std::nullopt).value();
    ASSERT_EQ(both.size(), 20u);
    EXPECT_EQ(both[0], (DualVerse{"JHN", "p 1", "s 1", 1, 1}));
    // Index 19 is verse 20. The primary sets the length, and a missing partner gives an empty
    // text.
    EXPECT_EQ(both[19].secondary_text, "");
    // An unknown book reads John and keeps the asked label.
    auto xyz = service->dual_verses(std::string("XYZ"), 1u, std::nullopt, std::nullopt).value();
    // Twenty verses are John 1 again. This differs from verses(), where the same unknown book
    // gives an empty list.
    ASSERT_EQ(xyz.size(), 20u);
    EXPECT_EQ(xyz[4].book_code, "XYZ");
    // The secondary alone missing: empty second texts, except KJV's verse 16.
    auto kjv = service->dual_verses(std::nullopt, 1u, std::nullopt, std::string("KJV")).value();
    // Index 15 is verse 16, whose second text is the demo one; verse 15 just before it stays
    // empty.
    EXPECT_EQ(kjv[15].secondary_text, "For God so loved the world...");
    EXPECT_EQ(kjv[14].secondary_text, "");
    auto lower = service->dual_verses(std::nullopt, 1u, std::nullopt, std::string("kjv")).value();
    // The exception is tied to the exact code "KJV", so "kjv" gets no text.
    EXPECT_EQ(lower[15].secondary_text, "");
    // An empty primary chapter gives the demo verse in the asked place.
    auto empty = service->dual_verses(std::string("GEN"), 2u, std::nullopt, std::nullopt).value();
    // RST+ is installed but has no GEN 2, so the demo texts appear under the asked book and
    // chapter, again as verse 16.
    EXPECT_EQ(empty, (std::vector<DualVerse>{
                         {"GEN", "Ибо так возлюбил Бог мир...", "For God so loved the world...", 2, 16}}));
}

TEST_F(ScriptureServiceTest, SearchCoversEveryTranslationWithItsOwnCap) {
    EXPECT_TRUE(service->search("love").empty());
    // The whole query does not occur in the verse, so the built-in answer cannot rest on looking
    // the query up in the text.
    auto builtin = service->search("где Пастырь?");
    ASSERT_EQ(builtin.size(), 1u);
    EXPECT_EQ(builtin[0], (Verse{"PSA", "Господь — Пастырь мой; я ни в чем не буду нуждаться.", 22, 1}));

    // The three modules hold 30, 30 and 5 matches. With a cap of 10 for each, the result is 10 +
    // 10 + 5 = 25, so hits[10] is the first from B and hits[24] the last from C. One cap over all
    // of them would have hidden B and C.
    files->add("A", {{}, chapter_of(500, 3, 30, "x love")});
    files->add("B", {{}, chapter_of(10, 1, 30, "x love")});
    files->add("C", {{}, chapter_of(999, 2, 5, "x love")});
    EXPECT_EQ(service->search("Пастырь").size(), 1u);
    EXPECT_TRUE(files->searches.empty());  // the built-in answer reads no module
    auto hits = service->search(" love");
    ASSERT_EQ(hits.size(), 25u);
    EXPECT_EQ(hits[0], (Verse{"JHN", "x love 1", 3, 1}));
    EXPECT_EQ(hits[10].book_code, "GEN");
    EXPECT_EQ(hits[24].book_code, "UNK");
    ASSERT_EQ(files->searches.size(), 3u);
    // The leading space reaches the source, so the query is passed on untrimmed.
    EXPECT_EQ(files->searches[0], std::make_tuple(std::string("/m/A"), std::string(" love"), std::int64_t(10)));
}

TEST_F(ScriptureServiceTest, PrepareDownloadSettlesTheCodeThenChecksTheAddress) {
    using Kind = ScriptureError::Kind;
    using Text = std::optional<std::string>;
    const Text url = std::string("https://h/KJV.zip");
    // The rows fix the order of checks: a missing or blank address, then the code, then whether
    // the address is allowed. A bad code without an address gives MissingDownloadUrl, but the same
    // code with an ftp address gives InvalidModuleCode. A given code wins over the file name, and
    // an empty one still counts as given, so it is refused. Without a code, the file name loses
    // its folder and endings: "dir/RST+.bbl.mybible.zip" gives "RST+".
    struct Row {
        Text code, file_name, address;
        std::optional<std::string> planned;  // the code, or none for a refusal
        // Read only when planned is empty, so the accepted rows leave it at its default.
        Kind refusal;
    } rows[] = {
        {std::string("../x"), {}, {}, {}, Kind::MissingDownloadUrl},  // the address is looked at first
        {{}, {}, std::string("  "), {}, Kind::MissingDownloadUrl},
        {{}, {}, url, std::string("MODULE"), {}},
        {{}, std::string("dir/RST+.bbl.mybible.zip"), url, std::string("RST+"), {}},
        {{}, std::string("songs.sng.sqlite3"), url, std::string("songs"), {}},  // whatever the kind
        {std::string(" KJV. "), std::string("Other.zip"), url, std::string("KJV"), {}},
        {std::string(""), std::string("Other.zip"), url, {}, Kind::InvalidModuleCode},
        {std::string("../x"), {}, url, {}, Kind::InvalidModuleCode},
        {{}, {}, std::string("ftp://h/x.zip"), {}, Kind::DownloadUrlNotAllowed},
        {{}, {}, std::string(" https://h/x.zip"), {}, Kind::DownloadUrlNotAllowed},
        {std::string("../x"), {}, std::string("ftp://h/x.zip"), {}, Kind::InvalidModuleCode},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code.value_or("-") + " | " + row.file_name.value_or("-") + " | " + row.address.value_or("-"));
        auto plan = service->prepare_download(row.code, row.file_name, row.address);
        if (row.planned) {
            ASSERT_TRUE(plan.ok());
            EXPECT_EQ(plan->code.text(), *row.planned);
            // The plan carries the address unchanged. A leading space is not trimmed away either:
            // that row is refused.
            EXPECT_EQ(plan->download_url, *row.address);
        } else {
            ASSERT_FALSE(plan.ok());
            EXPECT_EQ(plan.error().kind, row.refusal);
        }
    }
}

TEST_F(ScriptureServiceTest, RegistryModulesAreMarkedInstalledByLowerCasedCode) {
    files->add("RST+", {});
    // Covers a code that does not start with an ASCII letter. "Ωmega" and "ΩMEGA" begin with the
    // same letter, so lower-casing "MEGA" is enough to make them meet.
    files->add("Ωmega", {});
    std::vector<domain::scripture::RegistryEntry> entries = {
        {"rst+.zip", "", "", "", std::nullopt, std::nullopt},
        {"ΩMEGA.bbl.mybible", "", "", "", std::nullopt, std::nullopt},
        {"KJV.zip", "", "", "", std::nullopt, std::nullopt},
    };
    auto listed = service->registry_modules(entries);
    ASSERT_EQ(listed.modules.size(), 3u);
    EXPECT_TRUE(listed.modules[0].is_installed);
    // The code keeps the registry's spelling and does not take over the installed "RST+";
    // lower-casing serves the comparison only.
    EXPECT_EQ(listed.modules[0].code, "rst+");
    EXPECT_TRUE(listed.modules[1].is_installed);
    EXPECT_FALSE(listed.modules[2].is_installed);
    // All three file names gave a usable code, so no entry was passed over.
    EXPECT_TRUE(listed.skipped.empty());
}

}  // namespace
}  // namespace orvane::app::scripture
