// The plans service over the real host database on disk: how long one change takes (rule,
// PLAN_UPDATED built and sent, the whole table rewritten in one transaction, the revision
// bumped) as the book grows, how long a change that changes nothing takes, and how large the
// PLAN_UPDATED message becomes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "application/liturgy/liturgy_service.hpp"
#include "bench_support.hpp"
#include "host/dto/plan_wire.hpp"
#include "host/realtime/broadcast_channel.hpp"
#include "host/realtime/ws_event_publisher.hpp"
#include "infrastructure/liturgy/storage_plan_repository.hpp"
#include "infrastructure/shared/uuid_generator.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::bench {
namespace {

using domain::liturgy::PlanItem;
using domain::liturgy::ServicePlan;

// Counts in memory, so the bump's share of a change is a single increment with no disk access
// behind it.
class Revision final : public app::ContentRevision {
public:
    std::uint64_t revision() const override { return n_; }
    void bump() override { ++n_; }

private:
    std::uint64_t n_ = 0;
};

// A service of a usual size: twenty items of three slides with a few lines of text each.
ServicePlan sunday(int n) {
    // The plan id comes from n, so sunday(0) gives "plan-0" both in the initial book and in the
    // edited copy that run() sends back as an update. Item and slide ids don't depend on n and
    // repeat from plan to plan.
    ServicePlan plan{"plan-" + std::to_string(n), "Воскресное служение " + std::to_string(n), "2025-03-02", {}, "{}"};
    for (int i = 0; i < 20; ++i) {
        PlanItem item{"item-" + std::to_string(i), "Песнь " + std::to_string(i), "songs", {}, std::nullopt, "{}"};
        for (int s = 0; s < 3; ++s) {
            std::string id = "slide-" + std::to_string(i) + "-" + std::to_string(s);
            // The slide's content is JSON text put together by hand. The doubled backslash leaves
            // \n as two characters in the string, which JSON reads as a line break; a raw line
            // break there would make the JSON invalid. Titles count from 1, so s = 0 becomes
            // "Куплет 1".
            item.slides.push_back({id, "{\"background\":{\"type\":\"image\",\"value\":\"/backgrounds/CloudBlue.jpg\"},\"id\":\"" +
                                           id + "\",\"text\":\"Великий Бог, когда на мир смотрю я,\\nНа звёзды в небе, "
                                                "на морской простор...\",\"title\":\"Куплет " +
                                           std::to_string(s + 1) + "\"}"});
        }
        plan.items.push_back(std::move(item));
    }
    return plan;
}

void run(std::size_t plans_in_book) {
    // The process id and the book size are both in the name, so the three sizes run by one process
    // never share a database.
    auto dir = std::filesystem::temp_directory_path() /
               ("orvane-bench-plans-" + std::to_string(::getpid()) + "-" + std::to_string(plans_in_book));
    {
        // Everything that uses the database lives in this inner block, so the service and this
        // storage handle are gone before the directory is removed below.
        auto storage = *infra::storage::Storage::open(dir);
        auto channel = std::make_shared<host::realtime::BroadcastChannel>(128);
        // Subscribed before the first change, so the messages sent during the rounds have a
        // receiver that can measure them.
        auto screen = channel->subscribe();
        auto ids = std::make_shared<infra::UuidGenerator>();
        std::vector<ServicePlan> initial;
        for (std::size_t i = 0; i < plans_in_book; ++i) initial.push_back(sunday(static_cast<int>(i)));
        app::liturgy::LiturgyService service(
            std::make_shared<infra::liturgy::StoragePlanRepository>(storage, ids), ids,
            std::make_shared<host::realtime::WsEventPublisher>(channel,
                                                               std::make_shared<host::realtime::BroadcastChannel>(512)),
            std::make_shared<Revision>(), std::move(initial));

        std::vector<double> changes, unchanged, listings, reads;
        std::size_t message_bytes = 0;
        ServicePlan edited = sunday(0);
        for (int round = 0; round < 60; ++round) {
            // A title that differs each round makes each update a real change rather than a repeat
            // of what the plan already holds.
            edited.title = "Воскресное служение, правка " + std::to_string(round);
            auto t = Clock::now();
            service.update("plan-0", edited);
            changes.push_back(ms_since(t));
            // Drained after the clock has been read, so receiving is not charged to the change.
            // Results that carry no text are passed over until the queue reports Empty.
            for (auto r = screen->try_recv(); r.kind != host::realtime::BroadcastChannel::Received::Kind::Empty;
                 r = screen->try_recv())
                if (r.text) message_bytes = r.text->size();

            t = Clock::now();
            // The same plan is named each round, so from the second round on the call asks for
            // what the round before already set.
            service.set_active("plan-0");
            unchanged.push_back(ms_since(t));

            t = Clock::now();
            // The span runs from the snapshot to the finished text. No request is sent, so HTTP
            // and the socket are not part of the figure.
            auto snap = service.snapshot();
            host::http::Json list = host::http::Json::array();
            for (const auto& p : snap.plans) list.push_back(host::dto::ServicePlan::from(p).to_value());
            auto text = list.dump();
            listings.push_back(ms_since(t));

            // Part of every save: the rows are read back to find those that must stay.
            t = Clock::now();
            (void)storage->load_plans();
            reads.push_back(ms_since(t));
        }
        // The size is that of the last text received, not an average over the rounds.
        std::printf("book of %zu plans (20 items x 3 slides each); PLAN_UPDATED %.1f KiB\n", plans_in_book,
                    message_bytes / 1024.0);
        print_latencies("  change: publish, save, bump", changes);
        print_latencies("  change that changes nothing", unchanged);
        print_latencies("  plan list as JSON (GET /api/v1/plans)", listings);
        print_latencies("  reading the table back", reads);
    }
    // With an error code, a failed removal is ignored instead of throwing and ending the
    // benchmark.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace orvane::bench

int main() {
    for (std::size_t n : {1u, 10u, 50u}) orvane::bench::run(n);
    // Read once after all three books, so it describes the whole process and not one book size.
    std::printf("resident memory: %ld KiB\n", orvane::bench::rss_kib(::getpid()));
}
