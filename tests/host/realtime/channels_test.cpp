/*
 * Checks the in-memory parts behind live connections on one thread and without a network: a
 * channel that copes with slow receivers by dropping old texts, a queue that refuses new texts
 * instead, and the client list, which announces kicks over such a channel. Wake-up callbacks run
 * inside the call that triggers them, so their effect can be checked on the next line.
 */
#include <gtest/gtest.h>

#include "host/realtime/broadcast_channel.hpp"
#include "host/realtime/connected_clients.hpp"
#include "host/realtime/outgoing_queue.hpp"

namespace orvane::host::realtime {
namespace {

using Kind = BroadcastChannel::Received::Kind;

TEST(BroadcastChannel, DeliversToEveryReceiverInOrderAndReportsLag) {
    auto ch = std::make_shared<BroadcastChannel>(3);
    // With no receiver, send reports false and the text is not counted later: the lag below is 2,
    // not 3.
    EXPECT_FALSE(ch->send("before anyone listens"));
    auto a = ch->subscribe();
    auto b = ch->subscribe();
    // The channel holds 3 texts, so sending 5 pushes out m1 and m2, and each receiver first learns
    // that it missed 2.
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(ch->send("m" + std::to_string(i)));

    auto lag = a->try_recv();
    EXPECT_EQ(lag.kind, Kind::Lagged);
    EXPECT_EQ(lag.missed, 2u);
    for (auto want : {"m3", "m4", "m5"}) {
        auto r = a->try_recv();
        ASSERT_EQ(r.kind, Kind::Text);
        EXPECT_EQ(*r.text, want);
    }
    EXPECT_EQ(a->try_recv().kind, Kind::Empty);
    EXPECT_EQ(b->try_recv().kind, Kind::Lagged);
    b.reset();
    EXPECT_EQ(ch->receiver_count(), 1u);
}

TEST(BroadcastChannel, WakesAWaitingReceiverOnceAndAtOnceWhenATextIsAlreadyThere) {
    auto ch = std::make_shared<BroadcastChannel>(8);
    auto r = ch->subscribe();
    int woken = 0;
    r->on_ready([&] { ++woken; });
    EXPECT_EQ(woken, 0);
    ch->send("x");
    ch->send("y");
    // A callback is used up by its first wake, so the second text does not call it again.
    EXPECT_EQ(woken, 1);
    r->on_ready([&] { ++woken; });  // texts waiting: wakes immediately
    EXPECT_EQ(woken, 2);
}

TEST(BroadcastChannel, AByteBoundDropsTheOldestButKeepsTheNewestText) {
    auto ch = std::make_shared<BroadcastChannel>(512, 25);
    auto r = ch->subscribe();
    // Three texts of 10 bytes make 30, over the bound of 25, so the oldest goes and 20 remain.
    // `skip_lost` returns the loss once and then 0.
    for (auto t : {"0123456789", "abcdefghij", "ABCDEFGHIJ"}) ch->send(t);
    EXPECT_EQ(r->skip_lost(), 1u);
    EXPECT_EQ(r->skip_lost(), 0u);
    EXPECT_EQ(*r->try_recv().text, "abcdefghij");
    ch->send(std::string(100, 'x'));  // longer than the bound: kept alone
    // The long text pushed out "ABCDEFGHIJ", which was still unread, hence one missed.
    auto lag = r->try_recv();
    EXPECT_EQ(lag.kind, Kind::Lagged);
    EXPECT_EQ(lag.missed, 1u);
    EXPECT_EQ(r->try_recv().text->size(), 100u);
}

TEST(OutgoingQueue, RefusesWhenFullOrClosedAndSignalsRoom) {
    OutgoingQueue q;
    for (std::size_t i = 0; i < OutgoingQueue::kCapacity; ++i) ASSERT_EQ(q.try_put_text("t"), OutgoingQueue::Put::Ok);
    EXPECT_EQ(q.try_put_text("one too many"), OutgoingQueue::Put::Full);
    // Every producer waiting for room is woken, not only the last one to ask.
    bool room = false, other = false;
    q.on_room([&] { room = true; });
    q.on_room([&] { other = true; });
    EXPECT_FALSE(room || other);
    ASSERT_TRUE(q.try_take());
    EXPECT_TRUE(room && other);
    q.close();
    EXPECT_EQ(q.try_put_text("late"), OutgoingQueue::Put::Closed);
    // Closing also discards what was queued: only one text had been taken out before.
    EXPECT_FALSE(q.try_take());
}

TEST(ConnectedClients, UpdateFindsByConnectionIdOrByADisplaysDeviceId) {
    ConnectedClients clients;
    clients.register_client({"conn-op", "dev-1", "operator", "Op", "1.2.3.4", 1, "authorized", std::nullopt});
    clients.register_client({"conn-disp", "dev-2", "display", "Hall", "1.2.3.5", 2, "authorized", "general"});
    auto rename = [](ClientInfo& c) { c.device_name = "Renamed"; };

    EXPECT_EQ(clients.update("conn-op", std::nullopt, rename)->device_name, "Renamed");
    EXPECT_EQ(clients.update("nope", std::string("dev-2"), rename)->id, "conn-disp");
    EXPECT_FALSE(clients.update("nope", std::string("dev-1"), rename));  // operators are never found by device

    // Subscribing has to come first, because a channel delivers only texts sent after the
    // subscription.
    auto kicks = clients.kick_channel()->subscribe();
    EXPECT_TRUE(clients.kick("conn-disp"));
    // The first kick removed the client, so the same id is no longer found.
    EXPECT_FALSE(clients.kick("conn-disp"));
    auto got = kicks->try_recv();
    ASSERT_EQ(got.kind, Kind::Text);
    EXPECT_EQ(*got.text, "conn-disp");
    EXPECT_EQ(clients.count(), 1u);
}

}  // namespace
}  // namespace orvane::host::realtime
