#pragma once
// The drawing board's service: owns the one board behind a mutex, turns refused rules into
// errors naming the holder, and publishes each real change: the board state after a change of
// the pen, side, strokes, flags or background, one chunk for every accepted drawing message.
// Events leave in the order of the changes: the publish lock is taken before the board lock is
// let go, so the next change may run its rule while this one is still being sent.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/domain_event.hpp"
#include "application/shared/expected.hpp"
#include "domain/board/board.hpp"

namespace orvane::app::board {

using domain::board::BoardError;
using domain::board::BoardSnapshot;

class BoardService {
public:
    explicit BoardService(std::shared_ptr<EventPublisher> events) : events_(std::move(events)) {}

    // An empty point list is accepted at once from anybody and changes nothing.
    Expected<Done, BoardError> draw(const std::string& device_id, std::uint8_t side, const std::string& stroke_id,
                                    const domain::board::StrokeStyle& style, const domain::board::Frame& frame,
                                    std::vector<domain::board::Point> points,
                                    const std::optional<std::string>& origin);
    Expected<BoardSnapshot, BoardError> take(const domain::board::Holder& holder);
    Expected<BoardSnapshot, BoardError> flip(const std::string& device_id);
    Expected<BoardSnapshot, BoardError> undo(const std::string& device_id);
    Expected<BoardSnapshot, BoardError> clear(const std::string& device_id);
    BoardSnapshot release();
    BoardSnapshot go_on_air();
    BoardSnapshot set_background(domain::board::Background background);
    // Only for the holder's device, and only when its flag differs.
    std::optional<BoardSnapshot> set_holder_connected(const std::string& device_id, bool connected);
    BoardSnapshot snapshot() const;
    bool is_on_air() const;
    // A fresh board, always published.
    BoardSnapshot reset();

private:
    BoardError rejection(domain::board::BoardRefusal refusal) const;
    // Publishes while holding `publishing`, which the caller took before letting the board go.
    void publish(std::unique_lock<std::mutex> publishing, DomainEvent event);
    template <class Rule>
    Expected<BoardSnapshot, BoardError> change(Rule rule);

    std::shared_ptr<EventPublisher> events_;
    mutable std::mutex mu_;
    domain::board::Board board_;
    std::mutex publish_mu_;
};

}  // namespace orvane::app::board
