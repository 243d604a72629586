/*
 * Converts service plans between JSON and the domain's records. Reading goes down from plan to
 * item to slide, each step handed a ReadPlace that extends its parent's pointer and path, and the
 * first refusal ends the whole read and comes back as text. Plans and items go through one shared
 * reader; slides go to SlideContent::read after a check for repeated keys. Writing puts the named
 * keys first and the extra ones after them. The domain side keeps those extra keys as one JSON
 * object text, so the conversions translate between that text and the map.
 */
#include "host/dto/plan_wire.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace orvane::host::dto {

namespace {

// In this list and the next, the three text keys must come first and the list key fourth:
// read_record tells them apart by position alone.
constexpr std::initializer_list<const char*> kPlanKeys = {"id", "title", "date", "items"};
constexpr std::initializer_list<const char*> kItemKeys = {"id", "title", "module", "slides"};
// This list and the background one serve only the search for repeats. SlideContent::read matches
// the names itself, so a key newly named there must be added here for its repeats to be refused.
constexpr std::initializer_list<const char*> kSlideKeys = {"id", "title", "text", "secondaryText", "background", "meta"};
constexpr std::initializer_list<const char*> kBackgroundKeys = {"type", "value", "loop"};

bool is_one_of(const std::string& key, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (key == name) return true;
    return false;
}

std::string wrong_type(const Json& got, const char* expected) {
    return std::string("invalid type: ") + type_word(got) + ", expected " + expected;
}

std::string duplicate(const std::string& key) { return "duplicate field `" + key + "`"; }

// The first named key given twice in the object at `place`, if any.
std::optional<std::string> repeated_name(const Json& object, const ReadPlace& place,
                                         std::initializer_list<const char*> names) {
    // Names are tried in the order of the list, not of the text: with "id" and "title" both
    // repeated, "id" is the one reported.
    for (const char* name : names)
        if (object.contains(name) && place.repeated(name)) return std::string(name);
    return std::nullopt;
}

// A text key of a record: anything but a string, null included, refuses the record.
std::optional<std::string> read_text(const Json& value, const ReadPlace& at, std::string& out) {
    if (!value.is_string()) return at.refuse(wrong_type(value, "a string"));
    out = value.get<std::string>();
    return std::nullopt;
}

app::Expected<SlideContent, std::string> read_slide(const Json& value, const ReadPlace& place) {
    if (value.is_object()) {
        // This must look at the body text's repeats before the slide is read: the parsed object
        // holds one entry per key, so SlideContent::read cannot tell that a key was given twice.
        if (auto name = repeated_name(value, place, kSlideKeys)) return app::fail(place.key(*name).refuse(duplicate(*name)));
        auto background = value.find("background");
        // Only an object background has keys to repeat; its other shapes are left to
        // SlideContent::read.
        if (background != value.end() && background->is_object()) {
            auto at = place.key("background");
            if (auto name = repeated_name(*background, at, kBackgroundKeys))
                return app::fail(at.key(*name).refuse(duplicate(*name)));
        }
    }
    auto slide = SlideContent::read(value);
    // The slide's error names just the key inside it, so the path goes in front:
    // "items[0].slides[2]: title: invalid type: null, expected a string".
    if (!slide) return app::fail(place.refuse(slide.error()));
    return slide;
}

// Plans and items share one shape: three named texts and one named list (`names` in that
// order), every other key kept in `extra`. The refusal names the offending place.
template <typename Element, typename ReadElement>
std::optional<std::string> read_record(const Json& value, const ReadPlace& place, const char* record,
                                       std::initializer_list<const char*> names, std::array<std::string*, 3> texts,
                                       std::vector<Element>& list, ReadElement read_element,
                                       std::map<std::string, Json>& extra) {
    if (!value.is_object()) return place.refuse(wrong_type(value, record));
    // Only named keys are checked. A repeat of another key is not refused, and the one value the
    // parsed object holds for it goes to `extra`.
    if (auto name = repeated_name(value, place, names)) return place.key(*name).refuse(duplicate(*name));
    const char* const* named = names.begin();
    // A Json object iterates in ascending key order, so with several bad keys in a plan, "date" is
    // refused before "items", and "items" before "title".
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        // The search covers just the first three names, so the distance from `named` doubles as
        // the index into `texts`: "title" is found at 1 and fills *texts[1].
        auto text = std::find_if(named, named + 3, [&](const char* n) { return key == n; });
        if (text != named + 3) {
            if (auto refused = read_text(*it, place.key(key), *texts[std::size_t(text - named)])) return refused;
        } else if (key == named[3]) {
            auto at = place.key(key);
            if (!it->is_array()) return at.refuse(wrong_type(*it, "a sequence"));
            for (std::size_t i = 0; i < it->size(); ++i) {
                auto element = read_element((*it)[i], at.index(i));
                // Returned as it is: the element was given its own place and its error already
                // carries the full path.
                if (!element) return element.error();
                list.push_back(std::move(*element));
            }
        } else {
            extra.emplace(key, *it);
        }
    }
    return std::nullopt;
}

// Every key of the object text but the record's named ones; nothing when it is not an object.
std::map<std::string, Json> extra_of(const domain::RawJson& text, std::initializer_list<const char*> named) {
    std::map<std::string, Json> out;
    Json value = value_of(text);
    // A text that does not parse arrives as null from value_of, so it too ends as an empty map.
    if (!value.is_object()) return out;
    for (auto it = value.begin(); it != value.end(); ++it)
        if (!is_one_of(it.key(), named)) out.emplace(it.key(), it.value());
    return out;
}

domain::RawJson object_text(const std::map<std::string, Json>& extra) {
    // Starting from an object, not a default Json, makes an empty map come out as "{}" instead of
    // "null".
    Json object = Json::object();
    for (const auto& [key, value] : extra) object[key] = value;
    return raw_of(object);
}

// `extra` is a public field, so named keys are filtered out again here; otherwise an entry "id"
// would overwrite the record's own. A named key the record left out is skipped as well: an extra
// "slides" does not stand in for an empty list.
void write_extra(OrderedJson& out, const std::map<std::string, Json>& extra, std::initializer_list<const char*> named) {
    for (const auto& [key, value] : extra)
        if (!is_one_of(key, named)) out[key] = OrderedJson(value);
}

}  // namespace

ReadPlace ReadPlace::key(const std::string& name) const {
    // At the root the path is empty and the key stands alone, without a leading dot: "items", and
    // further down "items[0].title".
    return {repeats, http::RepeatedKeys::pointer(pointer, name), path.empty() ? name : path + "." + name};
}

ReadPlace ReadPlace::index(std::size_t i) const {
    // Digits need no JSON Pointer escaping, so the index is appended directly.
    return {repeats, pointer + "/" + std::to_string(i), path + "[" + std::to_string(i) + "]"};
}

bool ReadPlace::repeated(const std::string& name) const {
    // Without a table of repeats the answer is no, so an already parsed value is never refused for
    // a repeated key.
    return repeats && repeats->contains(http::RepeatedKeys::pointer(pointer, name));
}

std::string ReadPlace::refuse(const std::string& reason) const { return path.empty() ? reason : path + ": " + reason; }

app::Expected<PlanItem, std::string> PlanItem::read(const Json& value, const ReadPlace& place) {
    PlanItem out;
    // The pointers must follow the order of kItemKeys. `out` is filled in place and may be half
    // read on a refusal, but then it is dropped here.
    if (auto refused = read_record(value, place, "struct PlanItem", kItemKeys, {&out.id, &out.title, &out.module},
                                   out.slides, read_slide, out.extra))
        return app::fail(*refused);
    return out;
}

OrderedJson PlanItem::to_ordered() const {
    OrderedJson out = OrderedJson::object();
    out["id"] = id;
    out["title"] = title;
    out["module"] = module;
    // Leaving the key out loses nothing, as reading an item without "slides" gives an empty list.
    if (!slides.empty()) {
        OrderedJson list = OrderedJson::array();
        for (const auto& slide : slides) list.push_back(slide.to_ordered());
        out["slides"] = std::move(list);
    }
    write_extra(out, extra, kItemKeys);
    return out;
}

PlanItem PlanItem::from(const domain::liturgy::PlanItem& item) {
    PlanItem out{item.id, item.title, item.module, {}, extra_of(item.extra, kItemKeys)};
    for (const auto& slide : item.slides) out.slides.push_back(SlideContent::from(slide));
    return out;
}

domain::liturgy::PlanItem PlanItem::to_domain() const {
    domain::liturgy::PlanItem out;
    out.id = id;
    out.title = title;
    out.module = module;
    for (const auto& slide : slides) out.slides.push_back(slide.to_slide());
    // A "slide" that is not a readable slide object gives no slide; the key stays in `extra`.
    if (auto single = extra.find("slide"); single != extra.end() && single->second.is_object()) {
        if (auto content = SlideContent::read(single->second)) out.slide = content->to_slide();
    }
    // `from` does not look at the domain item's `slide`, so the wire's "slide" survives a round
    // trip only because it stays in this text.
    out.extra = object_text(extra);
    return out;
}

app::Expected<ServicePlan, std::string> ServicePlan::read(const Json& value, const ReadPlace& place) {
    ServicePlan out;
    if (auto refused = read_record(value, place, "struct ServicePlan", kPlanKeys, {&out.id, &out.title, &out.date},
                                   out.items, PlanItem::read, out.extra))
        return app::fail(*refused);
    return out;
}

OrderedJson ServicePlan::to_ordered() const {
    OrderedJson out = OrderedJson::object();
    out["id"] = id;
    out["title"] = title;
    out["date"] = date;
    OrderedJson list = OrderedJson::array();
    for (const auto& item : items) list.push_back(item.to_ordered());
    // Written even when there are no items, unlike an item's "slides".
    out["items"] = std::move(list);
    write_extra(out, extra, kPlanKeys);
    return out;
}

// The conversion rebuilds the objects as sorted ones, so the order set up by to_ordered ends here.
Json ServicePlan::to_value() const { return Json(to_ordered()); }

ServicePlan ServicePlan::from(const domain::liturgy::ServicePlan& plan) {
    ServicePlan out{plan.id, plan.title, plan.date, {}, extra_of(plan.extra, kPlanKeys)};
    for (const auto& item : plan.items) out.items.push_back(PlanItem::from(item));
    return out;
}

domain::liturgy::ServicePlan ServicePlan::to_domain() const {
    domain::liturgy::ServicePlan out;
    out.id = id;
    out.title = title;
    out.date = date;
    for (const auto& item : items) out.items.push_back(item.to_domain());
    out.extra = object_text(extra);
    return out;
}

Json plan_updated_message(const std::vector<domain::liturgy::ServicePlan>& plans,
                          const std::optional<std::string>& active_id) {
    Json list = Json::array();
    for (const auto& plan : plans) list.push_back(ServicePlan::from(plan).to_value());
    // Each inner pair starts with a string, which makes the initializer list an object and not an
    // array. Both arms of the choice are wrapped in Json because they need a common type.
    return Json{{"activePlanId", active_id ? Json(*active_id) : Json(nullptr)}, {"plans", std::move(list)},
                {"type", "PLAN_UPDATED"}};
}

}  // namespace orvane::host::dto
