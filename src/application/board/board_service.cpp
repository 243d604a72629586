/*
 * Runs the board's rules under mu_ and sends what they changed as events under publish_mu_. Most
 * operations pass a small rule to change, which handles refusal, the unchanged case and publishing
 * alike; draw and set_holder_connected do the same lock hand-over themselves, since one sends a
 * chunk instead of a snapshot and the other may answer with nothing. Locks go mu_ first, then
 * publish_mu_, and mu_ is not taken again here while publish_mu_ is held.
 */
#include "application/board/board_service.hpp"

#include <utility>

namespace orvane::app::board {

namespace db = domain::board;

// Locks mu_ itself, so callers unlock first. The name is that of the holder at this second look;
// if the pen was released in between, the answer is NotHolder.
BoardError BoardService::rejection(db::BoardRefusal refusal) const {
    if (refusal == db::BoardRefusal::Full) return {BoardError::Kind::Full, {}};
    std::lock_guard lock(mu_);
    if (board_.holder) return {BoardError::Kind::HeldBy, board_.holder->name};
    return {BoardError::Kind::NotHolder, {}};
}

// The lock ends with the parameter, after the event is out. A publisher that called back on this
// thread into a method that publishes would block on the publish_mu_ already held here.
void BoardService::publish(std::unique_lock<std::mutex> publishing, DomainEvent event) {
    (void)publishing;  // held until the event is out
    events_->publish(event);
}

// Runs a rule giving a RuleResult under the board lock; a change publishes the snapshot.
template <class Rule>
Expected<BoardSnapshot, BoardError> BoardService::change(Rule rule) {
    std::unique_lock lock(mu_);
    auto result = rule(board_);
    if (result.refused()) {
        lock.unlock();
        return fail(rejection(*result.refusal));
    }
    auto snap = board_.snapshot();
    // A rule that changed nothing still succeeds and returns the state, but sends no event.
    if (!result.changed) return snap;
    std::unique_lock publishing(publish_mu_);
    lock.unlock();
    publish(std::move(publishing), BoardChanged{snap});
    return snap;
}

Expected<Done, BoardError> BoardService::draw(const std::string& device_id, std::uint8_t side,
                                              const std::string& stroke_id, const db::StrokeStyle& style,
                                              const db::Frame& frame, std::vector<db::Point> points,
                                              const std::optional<std::string>& origin) {
    if (points.empty()) return Done{};
    std::unique_lock lock(mu_);
    auto result = board_.draw(device_id, side, stroke_id, style, frame, points);
    if (result.refused()) {
        lock.unlock();
        return fail(rejection(*result.refusal));
    }
    std::unique_lock publishing(publish_mu_);
    lock.unlock();
    db::StrokeChunk chunk{stroke_id, std::move(points), std::nullopt, frame, side, style.tool == db::Tool::Laser, style};
    // A chunk from device a with origin b goes out as b; without an origin it goes out as a.
    publish(std::move(publishing), BoardChanged{std::move(chunk).with_origin(origin ? *origin : device_id)});
    return Done{};
}

Expected<BoardSnapshot, BoardError> BoardService::take(const db::Holder& holder) {
    return change([&](db::Board& b) { return b.take(holder); });
}

Expected<BoardSnapshot, BoardError> BoardService::flip(const std::string& device_id) {
    return change([&](db::Board& b) {
        if (!b.is_holder(device_id)) return db::RuleResult::refuse(db::BoardRefusal::NotHolder);
        // Turns side 0 into 1 and 1 into 0.
        b.side ^= 1;
        return db::RuleResult::change(true);
    });
}

Expected<BoardSnapshot, BoardError> BoardService::undo(const std::string& device_id) {
    return change([&](db::Board& b) { return b.undo(device_id); });
}

Expected<BoardSnapshot, BoardError> BoardService::clear(const std::string& device_id) {
    return change([&](db::Board& b) { return b.clear(device_id); });
}

BoardSnapshot BoardService::release() {
    // This rule does not refuse, so value() has a snapshot; the same holds for the other rules
    // below whose result is unwrapped this way.
    return change([](db::Board& b) { return db::RuleResult::change(b.release()); }).value();
}

BoardSnapshot BoardService::go_on_air() {
    // exchange gives the old flag: false counts as a change, true does not, so going on air twice
    // sends one event.
    return change([](db::Board& b) { return db::RuleResult::change(!std::exchange(b.on_air, true)); }).value();
}

BoardSnapshot BoardService::set_background(db::Background background) {
    return change([&](db::Board& b) {
               return db::RuleResult::change(std::exchange(b.background, background) != background);
           })
        .value();
}

std::optional<BoardSnapshot> BoardService::set_holder_connected(const std::string& device_id, bool connected) {
    // Every socket's connect and close asks: the side is copied only when something changed.
    std::unique_lock lock(mu_);
    if (!board_.is_holder(device_id) || board_.holder_online == connected) return std::nullopt;
    board_.holder_online = connected;
    auto snap = board_.snapshot();
    std::unique_lock publishing(publish_mu_);
    lock.unlock();
    publish(std::move(publishing), BoardChanged{snap});
    return snap;
}

BoardSnapshot BoardService::snapshot() const {
    std::lock_guard lock(mu_);
    return board_.snapshot();
}

bool BoardService::is_on_air() const {
    std::lock_guard lock(mu_);
    return board_.on_air;
}

BoardSnapshot BoardService::reset() {
    return change([](db::Board& b) {
               b = db::Board{};
               return db::RuleResult::change(true);
           })
        .value();
}

}  // namespace orvane::app::board
