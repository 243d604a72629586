#pragma once
// In-memory stand-ins for the appearance ports: files in a map, every index write kept, ids
// that count up.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "application/appearance/ports.hpp"
#include "application/shared/id_generator.hpp"

namespace orvane::app::appearance::testing {

struct CountingIds final : IdGenerator {
    int next = 0;
    std::string new_id() override { return "id" + std::to_string(++next); }
};

// Files and index writes shared by both fake repositories.
template <class Entry>
struct MemoryFiles {
    std::map<std::string, std::string> files;
    std::vector<std::vector<Entry>> saves;
    std::optional<std::string> store_error;  // the Storage message of the next stores
    std::vector<std::string> removed;

    Expected<Done, AppearanceError> store(const std::string& name, std::string_view bytes) {
        if (store_error) return fail(AppearanceError::storage(*store_error));
        files[name] = std::string(bytes);
        return Done{};
    }
    void remove(const std::string& name) {
        removed.push_back(name);
        files.erase(name);
    }
};

struct MemoryBackgrounds final : BackgroundRepository, MemoryFiles<Background> {
    std::vector<Background> stored;  // what `load` finds after the built-ins

    std::vector<Background> defaults() override { return domain::appearance::builtin_backgrounds(); }
    std::vector<Background> load() override {
        auto list = defaults();
        list.insert(list.end(), stored.begin(), stored.end());
        return list;
    }
    void save_custom(const std::vector<Background>& custom) override { saves.push_back(custom); }
    Expected<Done, AppearanceError> store_file(const std::string& name, std::string_view bytes) override {
        return store(name, bytes);
    }
    std::shared_ptr<const OpenedFile> open_file(const std::string&) override { return nullptr; }
    void remove_file(const std::string& name) override { remove(name); }
};

struct MemoryFonts final : FontRepository, MemoryFiles<FontFace> {
    std::vector<FontFace> stored;
    int reads = 0;

    std::vector<FontFace> load() override { return stored; }
    void save_custom(const std::vector<FontFace>& fonts) override { saves.push_back(fonts); }
    Expected<Done, AppearanceError> store_file(const std::string& name, std::string_view bytes) override {
        return store(name, bytes);
    }
    std::optional<std::string> read_file(const std::string& name) override {
        ++reads;
        auto it = files.find(name);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::shared_ptr<const OpenedFile> open_file(const std::string&) override { return nullptr; }
    void remove_file(const std::string& name) override { remove(name); }
};

// Family names by the data's first bytes after the signature, as a font's name table would.
struct TableNames final : FontNameReader {
    std::map<std::string, std::string> families;
    std::optional<std::string> read_family_name(std::string_view bytes) override {
        auto it = families.find(std::string(bytes));
        if (it == families.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace orvane::app::appearance::testing
