/*
 * Lets a test fill in the plan, the songs, the verses and the stored session, run a real broadcast
 * service on them and inspect the result. The live state, the history and the publisher write to
 * the journal; the other fakes are read through their own fields. The rig hands the same fakes to
 * each service it makes, so a second service finds what the first one saved. Nothing here takes a
 * lock, so the ports must be called by one thread at a time.
 */
#pragma once
// In-memory ports for driving BroadcastService. Every fake writes what it was asked to do into
// one shared journal, so tests can check the order of publish, record and save.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/broadcast/broadcast_service.hpp"

namespace orvane::test {

using Journal = std::vector<std::string>;

class FakeClock final : public app::Clock {
public:
    // Time stands still until the test changes this value.
    std::uint64_t now = 1'700'000'000'000;
    std::uint64_t now_ms() const override { return now; }
};

class MemoryLiveState final : public app::broadcast::LiveStateRepository {
public:
    explicit MemoryLiveState(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    // Serves both directions: a test presets it to decide what load returns, and after a save it
    // holds the latest session.
    std::optional<domain::broadcast::LiveSession> stored;
    int saves = 0;
    std::optional<domain::broadcast::LiveSession> load() override { return stored; }
    void save(const domain::broadcast::LiveSession& session) override {
        stored = session;
        ++saves;
        journal_->push_back("save");
    }

private:
    std::shared_ptr<Journal> journal_;
};

class MemoryHistory final : public app::broadcast::HistoryRepository {
public:
    explicit MemoryHistory(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    std::vector<domain::broadcast::HistoryEntry> rows;  // newest first
    std::vector<domain::broadcast::HistoryEntry> load(std::size_t limit) override {
        // The smaller of the two numbers keeps the end inside the list: with three rows, a limit
        // of 200 returns all three and a limit of 2 the two newest.
        return {rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(limit, rows.size()))};
    }
    void push(const domain::broadcast::HistoryEntry& entry) override {
        // Goes in at the front, since load cuts from the start and would otherwise return the
        // oldest rows.
        rows.insert(rows.begin(), entry);
        // The line includes the slide, so a test can tell which entry was pushed and not only that
        // one was.
        journal_->push_back("push " + entry.slide);
    }
    void clear() override {
        rows.clear();
        journal_->push_back("clear");
    }

private:
    std::shared_ptr<Journal> journal_;
};

class FakePlanSlides final : public app::broadcast::PlanSlides {
public:
    std::vector<app::broadcast::PlanSlide> slides;
    std::vector<app::broadcast::PlanSlide> active_slides() override { return slides; }
};

// Steps through the plan by slide id; songs and verses come from tables set by the test.
class FakeNavigation final : public app::broadcast::SlideNavigation {
public:
    // Counts the calls that find no neighbour too.
    int step_calls = 0;
    std::map<std::string, std::vector<domain::broadcast::Slide>> songs;   // by song id
    std::map<std::string, std::vector<domain::broadcast::Slide>> verses;  // by book code
    std::map<std::string, app::broadcast::SongPartRef> song_parts;        // by slide id
    std::vector<std::optional<std::string>> last_parts_seen;               // per song_slides call
    // Filled by step and verse_slides; song_slides ignores its settings.
    std::vector<app::broadcast::NavigationSettings> settings_seen;

    // Finds the anchor by its id and returns the slide beside it. With a plan of a, b, c and the
    // anchor b, Next gives c and the other direction a. The result is empty at either end of the
    // plan and when the anchor is not in it.
    std::optional<domain::broadcast::Slide> step(const domain::broadcast::Slide& anchor,
                                                 const std::vector<app::broadcast::PlanSlide>& plan,
                                                 const app::broadcast::NavigationSettings& settings,
                                                 domain::broadcast::Direction direction) override {
        ++step_calls;
        settings_seen.push_back(settings);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // The first match settles the answer, because both branches below return; a later
            // slide with the same id is not reached.
            if (plan[i].slide.id != anchor.id) continue;
            if (direction == domain::broadcast::Direction::Next)
                return i + 1 < plan.size() ? std::optional(plan[i + 1].slide) : std::nullopt;
            // The index is unsigned, so 0 has to be ruled out before 1 is subtracted.
            return i > 0 ? std::optional(plan[i - 1].slide) : std::nullopt;
        }
        return std::nullopt;
    }
    // Looks at the book code alone, so the rest of the target makes no difference. An unknown code
    // gives no value, while a code set to an empty list gives an empty list, and a test can use
    // either.
    std::optional<std::vector<domain::broadcast::Slide>> verse_slides(
        const app::broadcast::NavigationSettings& settings, const domain::broadcast::VerseRef& target,
        const std::optional<domain::RawJson>&) override {
        settings_seen.push_back(settings);
        auto it = verses.find(target.book_code);
        if (it == verses.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::vector<domain::broadcast::Slide>> song_slides(
        const app::broadcast::NavigationSettings&, const domain::broadcast::SongRef& target,
        const std::optional<std::string>& last_part_id, const std::optional<domain::RawJson>&) override {
        // Recorded before the lookup, so a request for an unknown song is noted as well.
        last_parts_seen.push_back(last_part_id);
        auto it = songs.find(target.song_id);
        if (it == songs.end()) return std::nullopt;
        return it->second;
    }
    std::optional<app::broadcast::SongPartRef> song_part_of(const domain::broadcast::Slide& slide) override {
        auto it = song_parts.find(slide.id);
        if (it == song_parts.end()) return std::nullopt;
        return it->second;
    }
    domain::broadcast::Slide text_slide(const app::broadcast::TextSlide& text,
                                        const std::optional<domain::RawJson>&) override {
        // The JSON is joined without escaping, so the id and the text must hold no quotes,
        // backslashes or line breaks. The id t1 with the text Hi gives {"id":"t1","text":"Hi"}.
        return {text.id, "{\"id\":\"" + text.id + "\",\"text\":\"" + text.text + "\"}"};
    }
};

class RecordingPublisher final : public app::EventPublisher {
public:
    explicit RecordingPublisher(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    std::vector<app::DomainEvent> events;
    void publish(const app::DomainEvent& event) override {
        // The event is kept whole for checks of its content, and the journal line marks its place
        // among the saves and pushes.
        events.push_back(event);
        journal_->push_back("publish");
    }
    // Needs at least one event, and the latest must be a LiveUpdated, or std::get throws. The
    // reference leads into the list, so a later publish can invalidate it.
    const domain::broadcast::LiveSnapshot& last() const { return std::get<app::LiveUpdated>(events.back()).snapshot; }

private:
    std::shared_ptr<Journal> journal_;
};

class FakeRevision final : public app::ContentRevision {
public:
    std::uint64_t value = 0;
    std::function<void()> hook;
    std::uint64_t revision() const override { return value; }
    void bump() override {
        ++value;
        // Runs after the value was raised, so code in the hook already sees the new revision.
        if (hook) hook();
    }
};

// Every port of one service, kept so tests can look at them.
struct BroadcastRig {
    // Must stay the first member: the fakes below are initialised after it and three of them copy
    // this pointer.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryLiveState> live_state = std::make_shared<MemoryLiveState>(journal);
    std::shared_ptr<MemoryHistory> history = std::make_shared<MemoryHistory>(journal);
    std::shared_ptr<FakePlanSlides> plan = std::make_shared<FakePlanSlides>();
    std::shared_ptr<FakeNavigation> navigation = std::make_shared<FakeNavigation>();
    std::shared_ptr<RecordingPublisher> events = std::make_shared<RecordingPublisher>(journal);
    std::shared_ptr<FakeRevision> revision = std::make_shared<FakeRevision>();

    app::broadcast::BroadcastPorts ports() const {
        // The values are matched by position, so their order must follow BroadcastPorts. The
        // pointers are copied, which keeps the fakes readable through the rig while a service uses
        // them.
        return {clock, live_state, history, plan, navigation, events, revision};
    }
    std::unique_ptr<app::broadcast::BroadcastService> service(std::size_t limit = 200) const {
        return std::make_unique<app::broadcast::BroadcastService>(ports(), limit);
    }
};

// The id appears both as the slide's key and inside its JSON, again without escaping: a gives
// {"id":"a"}.
inline domain::broadcast::Slide slide(const std::string& id) { return {id, "{\"id\":\"" + id + "\"}"}; }

}  // namespace orvane::test
