/*
 * Wires the liturgy service to its storage-backed repository and supplies the plans it starts
 * with: one fixture plan or none, depending on the test-endpoints flag. build_liturgy and
 * reset_plans draw on the same helper, so a reset under the same flag yields the same set as
 * start-up.
 */
#include <exception>

#include "host/composition/app_context.hpp"
#include "host/fixtures/initial_plan.hpp"
#include "infrastructure/liturgy/storage_plan_repository.hpp"
#include "infrastructure/shared/uuid_generator.hpp"

namespace orvane::host::composition {

namespace {
std::vector<domain::liturgy::ServicePlan> demo_plans(bool test_endpoints) {
    if (!test_endpoints) return {};
    return {fixtures::initial_plan().to_domain()};
}
}  // namespace

std::shared_ptr<app::liturgy::LiturgyService> AppContext::build_liturgy(
    std::shared_ptr<infra::storage::Storage> storage, std::shared_ptr<app::EventPublisher> events,
    std::shared_ptr<app::ContentRevision> revision, bool test_endpoints) {
    auto ids = std::make_shared<infra::UuidGenerator>();
    // One generator serves both the repository and the service, which is why ids is copied here
    // and not moved.
    auto repo = std::make_shared<infra::liturgy::StoragePlanRepository>(std::move(storage), ids);
    return std::make_shared<app::liturgy::LiturgyService>(std::move(repo), ids, std::move(events), std::move(revision),
                                                          demo_plans(test_endpoints));
}

std::vector<domain::liturgy::ServicePlan> AppContext::reset_plans() const { return demo_plans(test_endpoints_enabled); }

std::optional<domain::liturgy::ServicePlan> AppContext::active_plan() const {
    try {
        return plans->active_plan();
    } catch (const std::exception&) {
        return plans->active_plan();
    }
}

}  // namespace orvane::host::composition
