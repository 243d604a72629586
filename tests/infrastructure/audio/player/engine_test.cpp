// The engine over a fake output layer: the virtual clock when nothing can sound, seeks and
// their bounds, the end of a track, the open time-out without stalling the state readers, and
// a quick track change on a device that allows one stream at a time.
#include "infrastructure/audio/player/engine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>

#include "infrastructure/audio/ffmpeg_library.hpp"
#include "infrastructure/temp_dir.hpp"
#include "support/audio_fixtures.hpp"

namespace orvane::infra::audio::player {
namespace {

using namespace std::chrono_literals;

// A stream whose audio side pulls one step every `pace` (5 ms: real time); it closes slowly,
// as a device does that drains.
class FakeStream final : public OutputStream {
public:
    // The stream counts as open from here until the end of the destructor, so the count shows how
    // long the device is held, not how long it plays.
    FakeStream(std::atomic<int>& open_count, std::chrono::milliseconds pace, std::chrono::milliseconds close_time)
        : open_count_(open_count), close_time_(close_time) {
        ++open_count_;
        thread_ = std::thread([this, pace] {
            std::vector<std::int16_t> buf;
            while (!closing_) {
                if (auto* s = sink_.load()) {
                    // Sized once, from the first sink seen: frames per step times channels. Until
                    // a sink is attached the thread only sleeps.
                    if (buf.empty()) buf.resize(s->step_frames() * s->format().channels);
                    s->render_step(buf.data());
                }
                std::this_thread::sleep_for(pace);
            }
        });
    }
    // The order matters: the flag ends the loop, the join makes sure no render call is running
    // when the sink is released, and the count drops only after the closing time. Dropping it
    // earlier would make the device look free while it still drains.
    ~FakeStream() override {
        closing_ = true;
        thread_.join();
        std::this_thread::sleep_for(close_time_);
        --open_count_;
    }
    // The shared pointer is stored first and keeps the sink alive. Only then is the raw pointer
    // published to the audio thread, which reads the atomic and never touches the shared pointer.
    bool attach(std::shared_ptr<PlaybackSink> sink) override {
        held_ = sink;
        sink_ = held_.get();
        return true;
    }

private:
    std::atomic<int>& open_count_;
    std::chrono::milliseconds close_time_;
    std::shared_ptr<PlaybackSink> held_;
    std::atomic<PlaybackSink*> sink_{nullptr};
    std::atomic<bool> closing_{false};
    std::thread thread_;
};

// An output layer whose behaviour a test sets through its public fields before it plays. The
// counters are atomic and the names have a mutex, because opens can run on another thread than the
// test's.
class FakeLayer final : public OutputLayer {
public:
    bool exclusive = false;   // a second stream is refused as busy while one is open
    std::atomic<bool> hang{false};  // opens block until `release`
    std::optional<std::string> refuse;  // every open fails with this text
    std::chrono::milliseconds close_time{0};
    std::atomic<int> open_streams{0};
    std::atomic<int> attempts{0};
    // Holds successful opens only, in order; guarded by mu. An empty entry means the open was
    // asked for without a device name.
    std::vector<std::optional<std::string>> opened_names;
    std::promise<void> release;
    // A shared future, so several opens can wait for the one release. The promise can be fulfilled
    // only once.
    std::shared_future<void> released = release.get_future().share();

    std::vector<std::string> output_device_names() override { return {"default", "hall", "plughw:CARD=PCH,DEV=0"}; }
    std::optional<std::string> default_output_name() override { return "default"; }
    // The attempt is counted before the wait, so an open that hangs is counted too. A refusal
    // comes before the busy check, and the flag in the error is true only for busy, which tells a
    // device that may become free from one that fails outright.
    app::Expected<std::unique_ptr<OutputStream>, OpenError> open(const std::optional<std::string>& device,
                                                                 const StreamFormat&) override {
        ++attempts;
        if (hang) released.wait();
        if (refuse) return app::fail(OpenError{*refuse, false});
        if (exclusive && open_streams > 0) return app::fail(OpenError{"Device or resource busy", true});
        {
            // The lock covers the list alone; the stream is built after it is released.
            std::lock_guard lock(mu);
            opened_names.push_back(device);
        }
        return std::unique_ptr<OutputStream>(std::make_unique<FakeStream>(open_streams, 5ms, close_time));
    }
    std::mutex mu;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 3 * 8000 samples at 8000 Hz give three.wav a length of 3 s, and the 800 samples of
        // short.wav give 0.1 s.
        std::vector<std::int16_t> tone(3 * 8000);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 80) * 100);
        orvane::testing::write_wav_samples(dir / "three.wav", tone, 8000, 1);
        orvane::testing::write_wav_samples(dir / "short.wav", std::vector<std::int16_t>(800, 100), 8000, 1);
    }
    // Engines made here share the fixture's layer and library. The default time-out of 5 s is far
    // above what an open takes in these tests, except in the one that hangs the device on purpose.
    AudioPlayerEngine make(std::chrono::milliseconds timeout = 5s) {
        return AudioPlayerEngine(layer, ffmpeg, EngineOptions{timeout, dir.path()});
    }
    test::TempDir dir;
    std::shared_ptr<FakeLayer> layer = std::make_shared<FakeLayer>();
    std::shared_ptr<FfmpegLibrary> ffmpeg = std::make_shared<FfmpegLibrary>();
};

// Polls every 5 ms and checks once more after the limit, so a condition that came true during the
// last sleep still counts.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

TEST_F(EngineTest, FallsBackToTheVirtualClockWhenNothingCanSound) {
    struct Case {
        const char* name;
        std::string file;
        std::optional<std::string> refuse;
    } cases[] = {
        {"a missing file", "absent.wav", std::nullopt},
        {"a file that is no audio", "notes.wav", std::nullopt},
        {"a device that fails to open", "three.wav", "No such device"},
    };
    test::write_file(dir / "notes.wav", "verses");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->refuse = c.refuse;
        auto engine = make();
        // The engine is new in each case, so nothing is loaded yet. These calls answer with a text
        // on failure and with nullopt on success.
        EXPECT_EQ(engine.seek(3), "Cannot seek while idle");
        EXPECT_EQ(engine.resume(1), "No track loaded to resume");
        // Play reports success although no sound comes out: the caller sees a running track either
        // way.
        EXPECT_EQ(engine.play(dir / c.file, 0, 30.0, 1.0), std::nullopt);
        EXPECT_FALSE(engine.sounding());
        EXPECT_TRUE(engine.is_playing());
        // The start at 30 s is kept even for three.wav, which lasts 3 s, so the virtual clock is
        // not bounded by the file.
        EXPECT_GE(engine.position(), 30.0);
        engine.seek(-5);
        EXPECT_LT(engine.position(), -4.0);  // the clock takes the position as given
        engine.pause();
        EXPECT_FALSE(engine.is_playing());
        engine.stop();
        EXPECT_EQ(engine.position(), 0.0);
    }
}

TEST_F(EngineTest, PlaysOnTheDeviceAndBoundsSeeksByTheDuration) {
    auto engine = make();
    ASSERT_EQ(engine.play(dir / "three.wav", 0, 500, 1.0), std::nullopt);
    ASSERT_TRUE(engine.sounding());
    EXPECT_NEAR(engine.position(), 2.9, 0.05);  // a start past the end begins 0.1 s before it
    // On a real stream a negative target is held at 0, unlike on the virtual clock.
    engine.seek(-5);
    EXPECT_LT(engine.position(), 0.05);
    EXPECT_TRUE(engine.is_playing());
    // Only the last of the two shows in the position: the seek to 1e308 goes first and must leave
    // the engine usable, then the NaN lands at 0.
    for (double wild : {1e308, std::nan("")}) engine.seek(wild);
    EXPECT_NEAR(engine.position(), 0.0, 0.05);  // not a number counts as 0
    engine.seek(1.5);
    EXPECT_NEAR(engine.position(), 1.5, 0.05);
    engine.pause();
    const double held = engine.position();
    std::this_thread::sleep_for(50ms);
    // Compared exactly: a paused position must not drift at all while the stream goes on pulling
    // steps.
    EXPECT_EQ(engine.position(), held);
    EXPECT_FALSE(engine.is_playing());
    EXPECT_EQ(engine.resume(0.5), std::nullopt);
    // The margin of 0.02 s asks for real progress after the resume, not for a rounding difference.
    EXPECT_TRUE(eventually([&] { return engine.position() > held + 0.02; }));
    engine.stop();
    EXPECT_FALSE(engine.is_playing());
    EXPECT_EQ(engine.position(), 0.0);
    // The count is polled, because the close joins a thread and stop is not required to wait for
    // it.
    EXPECT_TRUE(eventually([&] { return layer->open_streams == 0; }, 1s));
}

TEST_F(EngineTest, AnEndedTrackHoldsItsPositionUntilTheNextPlay) {
    auto engine = make();
    ASSERT_EQ(engine.play(dir / "short.wav", 0, 0, 1.0), std::nullopt);
    ASSERT_TRUE(engine.sounding());
    ASSERT_TRUE(eventually([&] { return !engine.is_playing(); }));
    const double end = engine.position();
    // 800 frames at 8000 Hz are 0.1 s. The tolerance of 0.001 s is 8 frames, so the position must
    // stop at the track's end and not at that of the last whole step.
    EXPECT_NEAR(end, 0.1, 0.001);
    // The seek is accepted without an error but moves nothing, since the track has ended.
    EXPECT_EQ(engine.seek(0.0), std::nullopt);
    EXPECT_EQ(engine.position(), end);
    EXPECT_FALSE(engine.is_playing());
    EXPECT_EQ(layer->open_streams, 1);  // the stream stays open until the next play or stop
}

// An empty expectation stands for the default device. The layer lists default, hall and plughw, so
// the second id is hall, while the first id, an empty choice and an unknown name all open the
// default.
TEST_F(EngineTest, ChoosesTheDeviceByIdNameOrRawName) {
    struct Case {
        std::string id;
        std::optional<std::string> opened;
    } cases[] = {
        {"", std::nullopt},
        {"default", std::nullopt},
        {"soundcard-output-1", std::nullopt},
        {"soundcard-output-2", "hall"},
        {"plughw:CARD=PCH,DEV=0", "plughw:CARD=PCH,DEV=0"},
        {"a device that is gone", std::nullopt},
    };
    auto engine = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The choice is made before the play that should use it, and the same engine goes through
        // all cases, so a later choice must replace an earlier one.
        engine.set_output_device(c.id);
        ASSERT_EQ(engine.play(dir / "three.wav", 0, 0, 1.0), std::nullopt);
        // The name is read under the layer's own mutex, because the open that wrote it may have
        // run on another thread.
        std::lock_guard lock(layer->mu);
        ASSERT_FALSE(layer->opened_names.empty());
        EXPECT_EQ(layer->opened_names.back(), c.opened);
    }
}

TEST_F(EngineTest, ADeviceThatDoesNotOpenInTimeLeavesTheReadersFree) {
    layer->hang = true;
    auto engine = make(400ms);
    auto started = std::chrono::steady_clock::now();
    // The async policy forces a separate thread; a deferred call would run only at get() and the
    // reads below would meet no pending open.
    auto play = std::async(std::launch::async, [&] { return engine.play(dir / "three.wav", 0, 2.0, 1.0); });
    // 100 ms is well inside the 400 ms time-out, so the reads below happen while the open is still
    // blocked.
    std::this_thread::sleep_for(100ms);
    // While the device is opening, the state readers answer at once.
    auto read_started = std::chrono::steady_clock::now();
    (void)engine.position();
    (void)engine.is_playing();
    EXPECT_LT(std::chrono::steady_clock::now() - read_started, 50ms);
    // A time-out is no error for the caller: the track goes on from 2.0 s on the virtual clock, as
    // the checks below show.
    EXPECT_EQ(play.get(), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
    EXPECT_FALSE(engine.sounding());
    EXPECT_TRUE(engine.is_playing());
    EXPECT_GE(engine.position(), 2.0);
    // The next play does not wait for the thread still stuck in its open.
    layer->hang = false;
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.play(dir / "three.wav", 0, 0, 1.0), std::nullopt);
    // The limit lies below the 400 ms time-out, so a play that waited for the stuck open would
    // fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_TRUE(engine.sounding());
    // Closes the second play's stream, so that the count can reach 0 below.
    engine.stop();
    // When the stuck one opens after all, its thread closes it again at once.
    layer->release.set_value();
    // Two attempts for two plays: an open that timed out is not tried again.
    EXPECT_TRUE(eventually([&] { return layer->attempts == 2 && layer->open_streams == 0; }, 1s));
}

// Each old stream holds the device for 150 ms after its closing begins, and an open in that time
// is refused as busy. The next play must therefore outlast the closing instead of falling back to
// the virtual clock, which would leave sounding() false.
TEST_F(EngineTest, AQuickTrackChangeOnAnExclusiveDeviceStillSounds) {
    layer->exclusive = true;
    layer->close_time = 150ms;
    auto engine = make();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(engine.play(dir / "three.wav", 0, 0, 1.0), std::nullopt);
        EXPECT_TRUE(engine.sounding());
        // The count includes streams that are still closing, so 1 means the earlier one is gone
        // completely.
        EXPECT_EQ(layer->open_streams, 1);
    }
}

}  // namespace
}  // namespace orvane::infra::audio::player
