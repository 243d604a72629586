/*
 * Translates backgrounds to and from the four-text rows of an index and leaves the folder, its
 * files and its index to an AssetFolder. Loading starts from the built-in list and appends what
 * the index holds; saving writes the list it is given without filtering it. The free functions do
 * the same translation on plain text, with no folder involved.
 */
#include "infrastructure/appearance/fs_background_repository.hpp"

#include <algorithm>

namespace orvane::infra::appearance {

using domain::appearance::Background;

namespace {

// The order is shared with row_of and background_of, which address columns by position: 0 is the
// id, 1 the name, 2 the kind as text, 3 the value. Reordering the keys means changing both.
constexpr IndexKeys kKeys = {"id", "name", "type", "value"};

IndexRow row_of(const Background& b) {
    return {b.id, b.name, std::string(domain::appearance::kind_text(b.kind)), b.value};
}

// Takes the row by value so that its strings can be moved out; the row is spent afterwards.
Background background_of(IndexRow row) {
    return {std::move(row[0]), std::move(row[1]), domain::appearance::parse_background_kind(row[2]), std::move(row[3])};
}

std::vector<IndexRow> rows_of(const std::vector<Background>& list) {
    std::vector<IndexRow> rows;
    for (const auto& b : list) rows.push_back(row_of(b));
    return rows;
}

}  // namespace

std::optional<std::vector<Background>> parse_background_index(std::string_view text) {
    auto rows = parse_index(text, kKeys);
    if (!rows) return std::nullopt;
    std::vector<Background> out;
    for (auto& row : *rows) out.push_back(background_of(std::move(row)));
    return out;
}

std::string background_index_text(const std::vector<Background>& custom) { return index_text(rows_of(custom), kKeys); }

FsBackgroundRepository::FsBackgroundRepository(const std::filesystem::path& data_dir)
    : folder_(data_dir / kBackgroundsFolder, kBackgroundsIndex, kKeys,
              {"Не удалось создать папку для фонов: ", "Не удалось сохранить файл фона: "}) {}

std::vector<Background> FsBackgroundRepository::defaults() { return domain::appearance::builtin_backgrounds(); }

std::vector<Background> FsBackgroundRepository::load() {
    auto list = defaults();
    auto rows = folder_.load_index();
    if (!rows) return list;
    for (auto& row : *rows) {
        // The search covers the list as it grows, so it drops a row that repeats a built-in id and
        // also one that repeats an earlier row: of ids a, b, a the second a is skipped. It must
        // run before the move below empties row[0].
        bool listed = std::any_of(list.begin(), list.end(), [&](const Background& b) { return b.id == row[0]; });
        if (!listed) list.push_back(background_of(std::move(row)));
    }
    return list;
}

void FsBackgroundRepository::save_custom(const std::vector<Background>& custom) { folder_.save_index(rows_of(custom)); }

app::Expected<app::Done, domain::appearance::AppearanceError> FsBackgroundRepository::store_file(
    const std::string& name, std::string_view bytes) {
    return folder_.store(name, bytes);
}

std::shared_ptr<const app::OpenedFile> FsBackgroundRepository::open_file(const std::string& name) {
    return folder_.open(name);
}

void FsBackgroundRepository::remove_file(const std::string& name) { folder_.remove(name); }

}  // namespace orvane::infra::appearance
