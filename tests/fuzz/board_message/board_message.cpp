// One BOARD_DRAW or BOARD_COMMAND text through the board's readers and, when it reads, through
// the board service and back out as the texts every screen would get. Whatever reads must come
// out as JSON that parses again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "application/board/board_service.hpp"
#include "host/realtime/board_messages.hpp"
#include "host/realtime/ws_event_publisher.hpp"
#include "infrastructure/json/json_text.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto events = std::make_shared<host::realtime::BroadcastChannel>(128);
    static auto channel = std::make_shared<host::realtime::BroadcastChannel>(512);
    static auto screen = channel->subscribe();
    static auto board = std::make_shared<app::board::BoardService>(
        std::make_shared<host::realtime::WsEventPublisher>(events, channel));
    auto parsed = infra::json::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                     infra::json::DuplicateKeys::LastWins, infra::json::kMaxJsonDepth);
    if (!parsed || !parsed->is_object()) return 0;
    board->take({"dev-fuzz", "Fuzz"});
    host::realtime::OutgoingQueue queue;
    host::realtime::handle_board_message(*board, *parsed, queue, "dev-fuzz", "Fuzz");
    int replies = 0;
    while (auto reply = queue.try_take()) {
        if (++replies > 1 || !infra::json::parse(*reply->text)) std::abort();  // at most one ERROR
    }
    for (auto got = screen->try_recv(); got.kind != host::realtime::BroadcastChannel::Received::Kind::Empty;
         got = screen->try_recv())
        if (got.text && !infra::json::parse(*got.text, infra::json::DuplicateKeys::Refuse)) std::abort();
    if (board->snapshot().revision > 1000) board->reset();
    return 0;
}
