#pragma once
// Plans as they leave and enter the server: in the plans routes and in PLAN_UPDATED. Every key
// the server does not name is carried through in `extra` (ordered by key); an item's "slide" is
// one of them on the wire, and the conversion to the domain item also reads it as the item's
// single slide.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/shared/expected.hpp"
#include "domain/liturgy/plan_book.hpp"
#include "host/dto/slide_content.hpp"
#include "host/http/repeated_keys.hpp"

namespace orvane::host::dto {

// Where a record is read: the JSON pointer of its object in the body text (to look up repeated
// keys), and the path that refusals name ("plans[0].items[1]").
struct ReadPlace {
    const http::RepeatedKeys* repeats = nullptr;  // none for a parsed value, where repeats are gone
    std::string pointer;
    std::string path;

    ReadPlace key(const std::string& name) const;
    ReadPlace index(std::size_t i) const;
    // A repeat of this named key inside the object here.
    bool repeated(const std::string& name) const;
    // The refusal text, naming this place.
    std::string refuse(const std::string& reason) const;
};

struct PlanItem {
    std::string id;
    std::string title;
    std::string module;
    std::vector<SlideContent> slides;
    std::map<std::string, Json> extra;

    static app::Expected<PlanItem, std::string> read(const Json& value, const ReadPlace& place = {});
    // Declared order: "id", "title", "module", "slides" when not empty, then `extra`.
    OrderedJson to_ordered() const;

    static PlanItem from(const domain::liturgy::PlanItem& item);
    domain::liturgy::PlanItem to_domain() const;
};

struct ServicePlan {
    std::string id;
    std::string title;
    std::string date;
    std::vector<PlanItem> items;
    std::map<std::string, Json> extra;

    // Missing named keys take empty defaults; a named key of another type (null included), a
    // refused item or slide, or (from body text) a named key given twice refuses the plan.
    static app::Expected<ServicePlan, std::string> read(const Json& value, const ReadPlace& place = {});
    // Declared order: "id", "title", "date", "items", then `extra`; for answers written directly.
    OrderedJson to_ordered() const;
    // Keys in ascending order at every level: for PLAN_UPDATED and map-built answers.
    Json to_value() const;

    static ServicePlan from(const domain::liturgy::ServicePlan& plan);
    domain::liturgy::ServicePlan to_domain() const;
};

// {"activePlanId": id or null, "plans": [...], "type": "PLAN_UPDATED"}.
Json plan_updated_message(const std::vector<domain::liturgy::ServicePlan>& plans,
                          const std::optional<std::string>& active_id);

}  // namespace orvane::host::dto
