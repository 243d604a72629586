/*
 * Stands in for the clock, the secret source, the device storage and the event channel, so that a
 * test can set the inputs and read back what the tested code did. The clock and the secrets are
 * driven through public fields, while the repository and the publisher keep what they receive in
 * memory. Their mutexes cover only the overridden methods, so a test that reads the maps or the
 * events directly must lock mu itself or wait until the other threads are done.
 */
#pragma once
// Fakes of the access service's ports, shared by the application and host tests.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "application/access/access_ports.hpp"
#include "application/shared/clock.hpp"
#include "application/shared/domain_event.hpp"

namespace orvane::app::access::testing {

struct FakeClock final : Clock {
    std::atomic<std::uint64_t> now{1'700'000'000'000};
    std::uint64_t now_ms() const override { return now; }
    // The cast drops fractions of a millisecond: 1.5 adds 1500, 0.0004 adds nothing. s must not be
    // negative, as a negative double does not convert to an unsigned type.
    void advance_seconds(double s) { now += static_cast<std::uint64_t>(s * 1000); }
};

// Predictable secrets: the PIN is whatever the test sets next; tokens and ids count up.
struct CountingSecrets final : SecretGenerator {
    std::string next_pin = "123456";
    int pins_drawn = 0;
    int counter = 0;
    std::string pin() override {
        ++pins_drawn;
        return next_pin;
    }
    // Draws on the same counter as the tokens and ids, but uses its value before the increment.
    // The remainder gives the letters a to f, so counter 0 and counter 6 produce the same key.
    std::string pairing_key() override { return "pk_" + std::string(64, 'a' + char(counter++ % 6)); }
    std::string session_token() override { return "token-" + std::to_string(++counter); }
    std::string device_id() override { return "generated-" + std::to_string(++counter); }
};

struct MemoryDeviceRepository final : DeviceRepository {
    std::mutex mu;
    SessionMap sessions;
    MonitorMap monitors;
    int session_saves = 0;
    int monitor_saves = 0;

    SessionMap load_sessions() override {
        std::lock_guard lock(mu);
        return sessions;
    }
    void save_sessions(const SessionMap& s) override {
        std::lock_guard lock(mu);
        sessions = s;
        ++session_saves;
    }
    MonitorMap load_monitors() override {
        std::lock_guard lock(mu);
        return monitors;
    }
    void save_monitors(const MonitorMap& m) override {
        std::lock_guard lock(mu);
        monitors = m;
        ++monitor_saves;
    }
};

struct RecordingPublisher final : EventPublisher {
    std::mutex mu;
    std::vector<DomainEvent> events;
    void publish(const DomainEvent& e) override {
        std::lock_guard lock(mu);
        events.push_back(e);
    }
};

}  // namespace orvane::app::access::testing
