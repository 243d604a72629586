#pragma once
// The live service's board gate over the drawing board: live control is refused on every road
// while the board is on air.
#include <memory>

#include "application/board/board_service.hpp"
#include "application/broadcast/ports.hpp"

namespace orvane::host::adapters {

class BoardServiceGate final : public app::broadcast::BoardGate {
public:
    explicit BoardServiceGate(std::shared_ptr<const app::board::BoardService> board) : board_(std::move(board)) {}
    bool is_on_air() const override { return board_->is_on_air(); }

private:
    std::shared_ptr<const app::board::BoardService> board_;
};

}  // namespace orvane::host::adapters
