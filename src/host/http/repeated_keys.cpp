/*
 * Finds keys given twice in one JSON object by listening to parser events, and records the JSON
 * pointer of each. A stack holds one frame per open object or array, and the top frame says where
 * the next value sits. Opening a container derives its pointer from the frame below, and closing
 * it counts as one finished value there. The pointers are handed over only when the whole text
 * parses.
 */
#include "host/http/repeated_keys.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

namespace orvane::host::http {

namespace {

// Walks the text without building it, keeping the pointer of the place being read.
class RepeatFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit RepeatFinder(std::set<std::string>& found) : found_(found) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override {
        open(true);
        return true;
    }
    // Each object has its own key set, so the same name in sibling or nested objects is no repeat.
    // A third occurrence adds nothing, as `found_` is a set.
    bool key(string_t& name) override {
        auto& frame = frames_.back();
        frame.current = RepeatedKeys::pointer(frame.pointer, name);
        if (!frame.keys.insert(name).second) found_.insert(frame.current);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        open(false);
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Frame {
        bool object = false;
        std::string pointer;
        std::set<std::string> keys;
        std::string current;  // the pointer of the key being read, in an object
        std::size_t index = 0;  // the element being read, in an array
    };

    // For {"plans":[{"id":1,"id":2}]} the array opens at "/plans" and its first object at
    // "/plans/0", so the second "id" is recorded as "/plans/0/id".
    std::string here() const {
        if (frames_.empty()) return "";
        const auto& f = frames_.back();
        return f.object ? f.current : f.pointer + "/" + std::to_string(f.index);
    }
    void open(bool object) {
        Frame frame;
        frame.object = object;
        // Must be taken before the push, while the enclosing frame is still on top.
        frame.pointer = here();
        frames_.push_back(std::move(frame));
    }
    bool close() {
        // Popped first so that `value` advances the index of the enclosing array, not of the
        // container that just ended.
        frames_.pop_back();
        return value();
    }
    // One value of the enclosing array is complete.
    bool value() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
        return true;
    }

    std::set<std::string>& found_;
    std::vector<Frame> frames_;
};

}  // namespace

std::string RepeatedKeys::pointer(std::string_view object_pointer, std::string_view key) {
    std::string out(object_pointer);
    out += '/';
    for (char c : key) {
        // Escaping keeps pointers unambiguous: the key "a/b" becomes "a~1b", and a key that is
        // literally "~1" becomes "~01".
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

RepeatedKeys RepeatedKeys::of(std::string_view text) {
    RepeatedKeys out;
    std::set<std::string> found;
    RepeatFinder finder(found);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &finder);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok) out.pointers_ = std::move(found);
    return out;
}

}  // namespace orvane::host::http
