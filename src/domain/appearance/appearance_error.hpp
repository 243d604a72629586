#pragma once
#include <string>

namespace orvane::domain::appearance {

// The failure of a changing call of the background and font libraries. Only a storage failure
// carries text: the whole message for the operator. The routes give the others their words.
struct AppearanceError {
    enum class Kind { Empty, Unsupported, NotFound, Storage };

    Kind kind = Kind::Empty;
    std::string message;

    static AppearanceError empty() { return {Kind::Empty, {}}; }
    static AppearanceError unsupported() { return {Kind::Unsupported, {}}; }
    static AppearanceError not_found() { return {Kind::NotFound, {}}; }
    static AppearanceError storage(std::string message) { return {Kind::Storage, std::move(message)}; }

    bool operator==(const AppearanceError&) const = default;
};

}  // namespace orvane::domain::appearance
