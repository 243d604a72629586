#pragma once
// Where body text gives one key twice in an object. Parsed into a value, a repeated key keeps
// only its last occurrence; readers of request records that must refuse some repeats (a named
// field given twice) ask here by JSON pointer ("/plans/0/id").
#include <set>
#include <string>
#include <string_view>

namespace orvane::host::http {

class RepeatedKeys {
public:
    // The repeats of well-formed JSON text; none for text that does not parse.
    static RepeatedKeys of(std::string_view text);

    // The pointer to a key inside the object at `object_pointer` ("" for the top level).
    static std::string pointer(std::string_view object_pointer, std::string_view key);
    bool contains(const std::string& key_pointer) const { return pointers_.count(key_pointer) > 0; }
    bool empty() const { return pointers_.empty(); }

private:
    std::set<std::string> pointers_;
};

}  // namespace orvane::host::http
