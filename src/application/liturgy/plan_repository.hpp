#pragma once
// Where the plans service keeps its plans between runs.
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "domain/liturgy/plan_book.hpp"

namespace orvane::app::liturgy {

struct StoredBook {
    std::vector<domain::liturgy::ServicePlan> plans;
    std::optional<std::string> active_id;  // as stored; it may name no plan
};

class PlanRepository {
public:
    virtual ~PlanRepository() = default;
    // The stored plans in order and the stored active id; nothing when nothing can be read.
    virtual StoredBook load() = 0;
    // Replaces what is stored. A failure is reported with the store's own text, and the store
    // is then left as it was.
    virtual Expected<Done, std::string> save(const std::vector<domain::liturgy::ServicePlan>& plans,
                                             const std::optional<std::string>& active_id) = 0;
};

}  // namespace orvane::app::liturgy
