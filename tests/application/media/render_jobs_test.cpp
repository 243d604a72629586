// Render jobs over a renderer the test holds: orders and their refusals, reuse, admission of at
// most two renders, cancellation, failures and the adoption of the new file.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "application/media/media_fakes.hpp"
#include "application/media/media_service.hpp"

namespace orvane::app::media {
namespace {

using namespace std::chrono_literals;
using testing::FakeCatalog;
using testing::FakeFiles;
using testing::FakeOutput;
using testing::StatePublisher;
using Kind = RenderState::Kind;

// Goes before the number in the title of a downward render: an order of -1 on "Hymn" gives "Hymn
// (" + kMinus + "1)". It is three bytes long and differs from the plain '-' that the refusal
// messages use, so titles compared with a plain '-' would not match.
const std::string kMinus = "\xE2\x88\x92";

// Holds every render until the test lets it end with the outcome set.
class HeldRenderer final : public PitchRenderer {
public:
    // Read by the rendering thread without the lock, so a test sets it before it orders the
    // render.
    RenderOutcome outcome = RenderOutcome::success();

    // Notes the call, counts itself in and then waits for a permit from release() or for a
    // cancellation. The wait wakes every 5 ms because nothing signals `changed_` when `cancelled`
    // turns true, so it has to be asked again.
    RenderOutcome render(const std::filesystem::path& source, const std::filesystem::path& destination, double,
                         const std::function<void(double)>& progress, const std::function<bool()>& cancelled) override {
        std::unique_lock lock(mu_);
        calls_.push_back({source, destination});
        ++inside_;
        changed_.notify_all();
        while (released_ == 0 && !cancelled()) changed_.wait_for(lock, 5ms);
        --inside_;
        changed_.notify_all();
        // Checked before a permit is taken: a cancelled render uses none up, and cancellation wins
        // when both are there.
        if (cancelled()) return RenderOutcome::cancelled();
        --released_;
        // `progress` calls back into the service, so the lock is given up first; otherwise
        // release() and wait_inside() would be blocked for as long as that callback runs.
        lock.unlock();
        progress(1.0);
        return outcome;
    }

    // Lets `n` renders end.
    void release(int n = 1) {
        std::lock_guard lock(mu_);
        // Permits add up and are kept, so a release made before the order lets a later render end
        // without being held.
        released_ += n;
        changed_.notify_all();
    }
    // Waits until `n` renders are inside; false when they never are.
    bool wait_inside(int n) {
        std::unique_lock lock(mu_);
        // The count must be exactly `n`, not at least `n`, so wait for a moment when no further
        // render is about to enter.
        return changed_.wait_for(lock, 10s, [&] { return inside_ == n; });
    }
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> calls() {
        std::lock_guard lock(mu_);
        return calls_;
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    int inside_ = 0;
    int released_ = 0;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> calls_;
};

Track track(std::string id, std::string title, std::string file) {
    // The artist and "song-7" are the details that the adoption test expects to pass from the
    // source to the new track.
    return Track{std::move(id), std::move(title), "Choir", "minus", std::move(file), "song-7", 100, 120.0, 0};
}

class RenderJobsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCatalog> catalog = std::make_shared<FakeCatalog>();
    std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
    std::shared_ptr<StatePublisher> events = std::make_shared<StatePublisher>();
    std::shared_ptr<HeldRenderer> renderer = std::make_shared<HeldRenderer>();
    // The titles and file names are chosen to meet. "Song (+2)" is the title that tr-song gets at
    // +2, and tr-tagged has the title "Hymn" although its file is already named "Hymn (+2).mp3".
    std::shared_ptr<MediaService> service = std::make_shared<MediaService>(
        std::make_shared<FakeOutput>(), catalog, files, events, renderer,
        std::vector<Track>{track("tr-song", "Song", "song.mp3"), track("tr-up", "Song (+2)", "Song (+2).mp3"),
                           track("tr-hymn", "Hymn", "hymn.wav"), track("tr-psalm", "Psalm", "psalm.wav"),
                           track("tr-tagged", "Hymn", "Hymn (+2).mp3")});

    void TearDown() override {
        // No thread may outlive the test with jobs still held.
        renderer->release(100);
        // A released render may have ended before this runs, so a refusal is ignored here. Jobs
        // still queued or held end through the cancellation.
        for (const auto& job : service->render_jobs()) (void)service->cancel_render(job.id);
        wait_for([&] {
            auto jobs = service->render_jobs();
            // Failed jobs stay listed until they are cancelled, so the wait accepts them and the
            // loop below takes them off. An empty list passes as well.
            return std::all_of(jobs.begin(), jobs.end(), [](const RenderJob& j) { return j.state.kind == Kind::Failed; });
        });
        for (const auto& job : service->render_jobs()) (void)service->cancel_render(job.id);
        EXPECT_TRUE(service->render_jobs().empty());
    }

    RenderJob order(const std::string& id, std::int32_t semitones) {
        auto answer = service->request_render({id, "/media", semitones});
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one. A refused order marks the test as failed and gives back an
        // empty job.
        EXPECT_TRUE(answer.ok()) << id;
        if (!answer.ok()) return {};
        // An accepted order answers with either a job or a track that can be reused; this helper
        // is for orders that must create or share a job.
        EXPECT_TRUE(std::holds_alternative<RenderJob>(answer->answer)) << id;
        return std::get<RenderJob>(answer->answer);
    }

    static bool wait_for(const std::function<bool()>& done) {
        for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        // One last look after the deadline, so a condition met during the final sleep still
        // counts.
        return done();
    }

    // The states the job was published with, in order.
    std::vector<Kind> published(const std::string& job_id) {
        std::vector<Kind> out;
        // Repeated Rendering states, such as progress reports, become one entry: Queued,
        // Rendering, Rendering, Done gives Queued, Rendering, Done. Repeats of the other kinds are
        // kept, so a job that ended twice would show up.
        for (const auto& j : events->jobs())
            if (j.id == job_id && (out.empty() || out.back() != j.state.kind || j.state.kind != Kind::Rendering))
                out.push_back(j.state.kind);
        return out;
    }
    bool ended(const std::string& job_id, Kind kind) {
        // Watches the published states and not the job list, because a job that is done or
        // cancelled leaves the list.
        return wait_for([&] {
            auto p = published(job_id);
            return !p.empty() && p.back() == kind;
        });
    }
};

TEST_F(RenderJobsTest, RefusesBadShiftsAndUnknownTracksAndCreatesNothing) {
    const std::string range = "semitones must be non-zero and within \u00b16, got ";
    struct Case {
        std::string id;
        std::int32_t semitones;
        std::string message;
    };
    const Case cases[] = {
        {"tr-song", 0, range + "0"},
        {"tr-song", 7, range + "7"},
        {"tr-song", -7, range + "-7"},
        {"tr-none", 2, "track tr-none not found"},
        {"TR-SONG", 2, "track TR-SONG not found"},
    };
    // Ids are compared with their case, so TR-SONG does not find tr-song.
    for (const auto& c : cases) {
        auto answer = service->request_render({c.id, "/media", c.semitones});
        ASSERT_FALSE(answer.ok()) << c.message;
        EXPECT_EQ(answer.error(), c.message);
    }
    EXPECT_TRUE(service->render_jobs().empty());
    EXPECT_TRUE(events->jobs().empty());
    // Both ends of the range are accepted. The first job is render-1, which shows that the five
    // refused orders used up no number.
    EXPECT_EQ(order("tr-psalm", 6).id, "render-1");
    EXPECT_EQ(order("tr-hymn", -6).id, "render-2");
}

TEST_F(RenderJobsTest, ReusesATrackThatAlreadyHasTheTitle) {
    struct Case {
        std::string id;
        std::int32_t semitones;
        std::string reused;
    };
    // The shift in a title counts with the one ordered. "Song" at +2 becomes "Song (+2)", the
    // title of tr-up; "Song (+2)" at -2 comes to 0 and gives back "Song", the title of tr-song.
    for (const auto& c : {Case{"tr-song", 2, "tr-up"}, Case{"tr-up", -2, "tr-song"}}) {
        auto answer = service->request_render({c.id, "/media", c.semitones});
        ASSERT_TRUE(answer.ok());
        ASSERT_TRUE(std::holds_alternative<Track>(answer->answer)) << c.id;
        EXPECT_EQ(std::get<Track>(answer->answer).id, c.reused);
    }
    EXPECT_TRUE(events->jobs().empty());
    EXPECT_TRUE(service->render_jobs().empty());
}

TEST_F(RenderJobsTest, IdenticalOrdersShareOneJob) {
    const auto first = order("tr-hymn", 3);
    // The answer carries the job as it was queued, even if a render place is free and it starts at
    // once.
    EXPECT_EQ(first.state.kind, Kind::Queued);
    EXPECT_EQ(first.title, "Hymn (+3)");
    EXPECT_EQ(first.total_semitones, 3);
    // No permit has been released, so the first job cannot have ended and the same track and shift
    // must find it again.
    EXPECT_EQ(order("tr-hymn", 3).id, first.id);
    EXPECT_EQ(order("tr-hymn", -3).id, "render-2");  // the counter moved once for the pair
    EXPECT_EQ(service->render_jobs().size(), 2u);
}

TEST_F(RenderJobsTest, AThirdOrderWaitsWhileTwoRenderAndACancelledQueuedJobNeverRenders) {
    const auto a = order("tr-hymn", 1);
    const auto b = order("tr-psalm", 1);
    // Both places must be taken before the next orders are made, or one of those could start in
    // place of a or b.
    ASSERT_TRUE(renderer->wait_inside(2));
    const auto c = order("tr-song", 1);
    const auto d = order("tr-song", 3);
    std::this_thread::sleep_for(50ms);  // a wrong admission would let them in meanwhile
    EXPECT_EQ(renderer->calls().size(), 2u);
    EXPECT_EQ(published(c.id), std::vector<Kind>{Kind::Queued});

    // The job is still waiting, so it ends without a Rendering state and leaves `c` as the one to
    // take the next free place.
    ASSERT_TRUE(service->cancel_render(d.id).ok());
    ASSERT_TRUE(ended(d.id, Kind::Cancelled));
    EXPECT_EQ(published(d.id), (std::vector<Kind>{Kind::Queued, Kind::Cancelled}));

    renderer->release();
    // Comes before the wait for two inside, which could succeed at once while the released render
    // has not left yet. A third call proves that `c` has entered.
    ASSERT_TRUE(wait_for([&] { return renderer->calls().size() == 3; }));
    ASSERT_TRUE(renderer->wait_inside(2));
    // Read without waiting, so the Rendering state has to be published before the renderer is
    // called.
    EXPECT_EQ(published(c.id), (std::vector<Kind>{Kind::Queued, Kind::Rendering}));
    (void)a;
    (void)b;
}

TEST_F(RenderJobsTest, AFailedJobStaysListedUntilCancelledOrOrderedAgain) {
    renderer->outcome = RenderOutcome::failed("Failed to probe audio format: Invalid data found");
    // One permit for each of the two orders below, so neither render is held.
    renderer->release(2);
    const auto first = order("tr-hymn", 2);
    ASSERT_TRUE(ended(first.id, Kind::Failed));
    auto listed = service->render_jobs();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].state, RenderState::failed("Failed to probe audio format: Invalid data found"));
    EXPECT_TRUE(catalog->remembered.empty());

    // A failed job is not shared like a running one: ordering the same render again makes a new
    // job, and render-1 leaves the list.
    const auto again = order("tr-hymn", 2);
    EXPECT_EQ(again.id, "render-2");
    ASSERT_TRUE(ended(again.id, Kind::Failed));
    listed = service->render_jobs();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, "render-2");

    // Cancelling a failed job takes it off the list and publishes Cancelled, so listeners can drop
    // it too. After that the id is unknown.
    ASSERT_TRUE(service->cancel_render("render-2").ok());
    EXPECT_TRUE(service->render_jobs().empty());
    EXPECT_EQ(published("render-2").back(), Kind::Cancelled);
    auto second = service->cancel_render("render-2");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "render job render-2 not found");
}

TEST_F(RenderJobsTest, AFinishedRenderAdoptsItsFileUnderTheJobsTitle) {
    // The rescan finds the file under its tag title; the job's title and the source's details win.
    catalog->next_scan = {track("tr-hymn", "Hymn", "hymn.wav"),
                          Track{"tr-new", "from tags", "Unknown", "minus", "Hymn (" + kMinus + "1).mp3", std::nullopt,
                                4000, 61.0, 0}};
    // The scan result and the permit are both in place before the order, since the render and the
    // rescan may run as soon as it is made.
    renderer->release();
    const auto job = order("tr-hymn", -1);
    // The checks that follow do not wait, so the job must have left the list and the track must be
    // remembered and listed before Done is published.
    ASSERT_TRUE(ended(job.id, Kind::Done));
    EXPECT_EQ(published(job.id), (std::vector<Kind>{Kind::Queued, Kind::Rendering, Kind::Done}));
    EXPECT_TRUE(service->render_jobs().empty());
    ASSERT_EQ(renderer->calls().size(), 1u);
    EXPECT_EQ(renderer->calls()[0].first, std::filesystem::path("/media/hymn.wav"));
    // The file is named after the job's title and ends in .mp3, although the source is a .wav.
    EXPECT_EQ(renderer->calls()[0].second, std::filesystem::path("/media/Hymn (" + kMinus + "1).mp3"));

    // Id, file name, size 4000 and duration 61.0 come from the scan; the title comes from the job;
    // "Choir" and "song-7" come from tr-hymn in place of the scanned "Unknown" and the empty
    // value.
    const Track adopted{"tr-new", "Hymn (" + kMinus + "1)", "Choir", "minus", "Hymn (" + kMinus + "1).mp3",
                        "song-7", 4000, 61.0, 0};
    ASSERT_EQ(catalog->remembered.size(), 1u);
    EXPECT_EQ(catalog->remembered[0], adopted);
    EXPECT_EQ(service->tracks().back(), adopted);
}

TEST_F(RenderJobsTest, ARenderWhoseFileTheRescanMissesFails) {
    // The scan returns the source alone, so the render itself succeeds but there is no track to
    // adopt.
    catalog->next_scan = {track("tr-hymn", "Hymn", "hymn.wav")};
    renderer->release();
    const auto job = order("tr-hymn", 4);
    ASSERT_TRUE(ended(job.id, Kind::Failed));
    // The list can be indexed without a check because a failed job stays in it.
    EXPECT_EQ(service->render_jobs()[0].state.failure, "the rendered file Hymn (+4).mp3 is not in the library");
}

TEST_F(RenderJobsTest, NeverWritesOverALibraryFile) {
    // Tagged "Hymn" and rendered at +2, this file's own name is the new title's.
    const auto job = order("tr-tagged", 2);
    // No track has the title "Hymn (+2)", so nothing is reused and a render starts. Its plain name
    // would be "Hymn (+2).mp3", the very file being read, so the name gets " (2)" added.
    ASSERT_TRUE(wait_for([&] { return renderer->calls().size() == 1; }));
    EXPECT_EQ(renderer->calls()[0].second, std::filesystem::path("/media/Hymn (+2) (2).mp3"));
    (void)job;
}

TEST_F(RenderJobsTest, CancellingARenderingJobEndsItCancelled) {
    const auto job = order("tr-psalm", -2);
    // Makes sure the job is past the queue, so the cancellation has to reach the renderer through
    // its `cancelled` callback. No permit is released here.
    ASSERT_TRUE(renderer->wait_inside(1));
    ASSERT_TRUE(service->cancel_render(job.id).ok());
    ASSERT_TRUE(ended(job.id, Kind::Cancelled));
    EXPECT_TRUE(service->render_jobs().empty());
    // The job has left the list, so a second cancellation finds nothing and is refused.
    EXPECT_FALSE(service->cancel_render(job.id).ok());
}

}  // namespace
}  // namespace orvane::app::media
