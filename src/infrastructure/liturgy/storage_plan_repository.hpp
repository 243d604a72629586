#pragma once
// The plans in the host database: one row of the plans table per plan, in list order, each
// holding the plan's whole JSON document (keys sorted, compact) as its payload, and the active
// plan's id under the meta key "active_plan_id".
//
// Rows this process cannot read are never lost: a row whose payload does not decode is kept in
// the table unchanged, after the plans, until a plan with the same id takes its place; when the
// table cannot be read at all, saves are refused until it can, and the first save after that
// keeps every row it finds.
// Decoded plans whose ids repeat (or take the id of a kept row) get fresh ids, so saves never
// break on the table's key.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "application/liturgy/plan_repository.hpp"
#include "application/shared/id_generator.hpp"
#include "infrastructure/storage/storage.hpp"

namespace orvane::infra::liturgy {

// The stored document of one plan, and back. Decoding fails on a payload that is not an object,
// a named key of the wrong type, or an item or slide that is not an object.
nlohmann::json encode_plan(const domain::liturgy::ServicePlan& plan);
std::optional<domain::liturgy::ServicePlan> decode_plan(const nlohmann::json& payload);

class StoragePlanRepository final : public app::liturgy::PlanRepository {
public:
    // Without a storage, loading gives nothing and saving does nothing.
    StoragePlanRepository(std::shared_ptr<storage::Storage> storage, std::shared_ptr<app::IdGenerator> ids)
        : storage_(std::move(storage)), ids_(std::move(ids)) {}

    app::liturgy::StoredBook load() override;
    app::Expected<app::Done, std::string> save(const std::vector<domain::liturgy::ServicePlan>& plans,
                                               const std::optional<std::string>& active_id) override;

private:
    std::shared_ptr<storage::Storage> storage_;
    std::shared_ptr<app::IdGenerator> ids_;
    std::mutex mutex_;
    bool unread_ = false;  // the last load could not read the table; nothing saved since
};

}  // namespace orvane::infra::liturgy
