/*
 * Converts service plans to and from JSON documents and moves whole lists of them between memory
 * and the storage. Decoding splits an object into named fields and a bag of extra keys; encoding
 * starts from that bag and lays the named fields over it, so unknown keys survive the round trip.
 * Loading passes over rows that do not decode, and saving reads the table again to carry such rows
 * along. A flag shared under the mutex tells a save whether the last load saw the table at all.
 */
#include "infrastructure/liturgy/storage_plan_repository.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "infrastructure/json/raw_json.hpp"
#include "infrastructure/logging/tracing.hpp"

namespace orvane::infra::liturgy {

using domain::liturgy::PlanItem;
using domain::liturgy::ServicePlan;
using domain::liturgy::Slide;
using Json = nlohmann::json;

namespace {

std::shared_ptr<spdlog::logger> plans_log() { return logging::logger("orvane_server::plans"); }

// A named text key: missing gives "", a value that is not text fails.
bool read_text(const Json& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

// The whole object is kept as the slide's payload and the id is only a copy lifted out of it, so a
// missing or non-text id gives an empty one without failing the slide.
std::optional<Slide> decode_slide(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto id = value.find("id");
    return Slide{id != value.end() && id->is_string() ? id->get<std::string>() : std::string(), json::raw_of(value)};
}

// Plans and items are stored in one shape: three named texts and one named list, every other
// key kept. False when a named key has another type or an element does not decode.
template <typename Element, typename DecodeElement>
bool decode_record(const Json& value, std::array<std::pair<const char*, std::string*>, 3> texts, const char* list_key,
                   std::vector<Element>& list, DecodeElement decode_element, Json::object_t& extra) {
    if (!value.is_object()) return false;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        auto text = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return key == t.first; });
        if (text != texts.end()) {
            if (!read_text(*it, *text->second)) return false;
        } else if (key == list_key) {
            if (!it->is_array()) return false;
            for (const auto& element : *it) {
                auto decoded = decode_element(element);
                // One bad element fails the whole record: a slide that is not an object fails its
                // item, the item fails its plan, and load then leaves that row alone.
                if (!decoded) return false;
                list.push_back(std::move(*decoded));
            }
        } else {
            extra.emplace(key, *it);
        }
    }
    return true;
}

std::optional<PlanItem> decode_item(const Json& value) {
    PlanItem item;
    Json::object_t extra;
    if (!decode_record(value, {{{"id", &item.id}, {"title", &item.title}, {"module", &item.module}}}, "slides",
                       item.slides, decode_slide, extra))
        return std::nullopt;
    // The single slide is copied out of extra but stays there too, and encode_item writes it back
    // from extra, not from item.slide. A "slide" that is not an object leaves item.slide empty
    // without failing the item.
    if (auto single = extra.find("slide"); single != extra.end()) item.slide = decode_slide(single->second);
    item.extra = json::raw_object(extra);
    return item;
}

Json encode_item(const PlanItem& item) {
    // The extra keys go in first so that the named fields win over any key of the same name.
    Json out(json::object_of(item.extra));
    out["id"] = item.id;
    out["title"] = item.title;
    out["module"] = item.module;
    if (!item.slides.empty()) {
        Json slides = Json::array();
        for (const auto& slide : item.slides) slides.push_back(json::value_of(slide.payload));
        out["slides"] = std::move(slides);
    } else {
        // An empty list is stored as no key at all, so a "slides" key that came in with the extra
        // keys has to go as well.
        out.erase("slides");
    }
    return out;
}

}  // namespace

Json encode_plan(const ServicePlan& plan) {
    Json out(json::object_of(plan.extra));
    out["id"] = plan.id;
    out["title"] = plan.title;
    out["date"] = plan.date;
    Json items = Json::array();
    for (const auto& item : plan.items) items.push_back(encode_item(item));
    // Unlike an item's slides, this key is written even when the list is empty.
    out["items"] = std::move(items);
    return out;
}

std::optional<ServicePlan> decode_plan(const Json& payload) {
    ServicePlan plan;
    Json::object_t extra;
    if (!decode_record(payload, {{{"id", &plan.id}, {"title", &plan.title}, {"date", &plan.date}}}, "items", plan.items,
                       decode_item, extra))
        return std::nullopt;
    plan.extra = json::raw_object(extra);
    return plan;
}

app::liturgy::StoredBook StoragePlanRepository::load() {
    std::lock_guard lock(mutex_);
    unread_ = false;
    if (!storage_) return {};
    auto rows = storage_->load_plans();
    if (!rows) {
        unread_ = true;
        plans_log()->error("the stored plans could not be read: {}; they are not written over until they can be",
                           rows.error().message);
        return {};
    }
    app::liturgy::StoredBook book{{}, rows->active_id};
    std::set<std::string> taken;  // the ids of the rows that stay as they are, then of the plans
    for (auto& row : rows->plans) {
        if (auto plan = decode_plan(row.payload)) {
            book.plans.push_back(std::move(*plan));
            continue;
        }
        plans_log()->warn("the stored plan row \"{}\" could not be read; it stays in the table as it is", row.id);
        taken.insert(row.id);
    }
    // The rows that stay have claimed their ids by now, wherever they stood in the table. Of two
    // plans with the id "a" the first keeps it and the second gets a fresh one; the active id is
    // left as stored.
    for (auto& plan : book.plans) {
        if (taken.insert(plan.id).second) continue;
        std::string fresh = "plan-" + ids_->new_id();
        plans_log()->warn("the stored plan \"{}\" repeats an id that is taken; it is loaded as \"{}\"", plan.id, fresh);
        plan.id = std::move(fresh);
        taken.insert(plan.id);
    }
    return book;
}

app::Expected<app::Done, std::string> StoragePlanRepository::save(const std::vector<ServicePlan>& plans,
                                                                  const std::optional<std::string>& active_id) {
    // Held across the read and the write, so two saves through this object cannot both build on
    // the same old rows.
    std::lock_guard lock(mutex_);
    if (!storage_) return app::Done{};
    // The rows to keep are read afresh, so that rows removed behind this process (the test
    // reset's wipe) stay removed.
    auto stored = storage_->load_plans();
    if (!stored) {
        std::string text = "the stored plans could not be read, so they are not written over: " + stored.error().message;
        plans_log()->error("plans could not be saved: {}", text);
        return app::fail(std::move(text));
    }
    std::set<std::string> ids;
    std::vector<storage::StoredPlan> rows;
    for (const auto& plan : plans) {
        ids.insert(plan.id);
        rows.push_back({plan.id, plan.title, plan.date, encode_plan(plan)});
    }
    // After a load that failed, every row is one this process never read.
    for (auto& row : stored->plans) {
        // A row that decodes is not carried over, because the caller's list stands for it: a plan
        // missing from that list is deleted this way.
        if (!unread_ && decode_plan(row.payload)) continue;
        if (ids.count(row.id)) {
            plans_log()->warn("the plan \"{}\" takes the place of a stored row that was not read", row.id);
            continue;
        }
        rows.push_back(std::move(row));
    }
    auto saved = storage_->save_plans(rows, active_id);
    if (!saved) {
        plans_log()->error("plans could not be saved: {}", saved.error().message);
        return app::fail(saved.error().message);
    }
    // Cleared only once a save has gone through. A refused or failed save leaves the flag set, so
    // the next one still keeps every row it finds.
    unread_ = false;
    return app::Done{};
}

}  // namespace orvane::infra::liturgy
