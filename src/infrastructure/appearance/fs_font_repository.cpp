/*
 * Translates font faces to and from the four-text rows of an index, while an AssetFolder handles
 * the font files and the index on disk. Loading and parsing share faces_of, saving and text output
 * share rows_of, so the stored form and the text form stay alike. There are no built-in fonts
 * here: what is loaded is what the index lists.
 */
#include "infrastructure/appearance/fs_font_repository.hpp"

namespace orvane::infra::appearance {

using domain::appearance::FontFace;

namespace {

// Columns are matched by position in face_of and rows_of, so the order here and in both functions
// must change together.
constexpr IndexKeys kKeys = {"id", "name", "family", "url"};

FontFace face_of(IndexRow row) { return {std::move(row[0]), std::move(row[1]), std::move(row[2]), std::move(row[3])}; }

// Consumes the rows and keeps their order. Ids are not compared, so two rows with the same id give
// two faces.
std::vector<FontFace> faces_of(std::vector<IndexRow> rows) {
    std::vector<FontFace> out;
    for (auto& row : rows) out.push_back(face_of(std::move(row)));
    return out;
}

std::vector<IndexRow> rows_of(const std::vector<FontFace>& fonts) {
    std::vector<IndexRow> rows;
    for (const auto& f : fonts) rows.push_back({f.id, f.name, f.family, f.url});
    return rows;
}

}  // namespace

std::optional<std::vector<FontFace>> parse_font_index(std::string_view text) {
    auto rows = parse_index(text, kKeys);
    if (!rows) return std::nullopt;
    return faces_of(std::move(*rows));
}

std::string font_index_text(const std::vector<FontFace>& fonts) { return index_text(rows_of(fonts), kKeys); }

FsFontRepository::FsFontRepository(const std::filesystem::path& data_dir)
    : folder_(data_dir / kFontsFolder, kFontsIndex, kKeys,
              {"Не удалось создать папку для шрифтов: ", "Не удалось сохранить файл шрифта: "}) {}

std::vector<FontFace> FsFontRepository::load() {
    auto rows = folder_.load_index();
    // An empty list therefore stands both for an index without fonts and for one that could not be
    // loaded; parse_font_index keeps the two apart by returning none.
    if (!rows) return {};
    return faces_of(std::move(*rows));
}

void FsFontRepository::save_custom(const std::vector<FontFace>& fonts) { folder_.save_index(rows_of(fonts)); }

app::Expected<app::Done, domain::appearance::AppearanceError> FsFontRepository::store_file(const std::string& name,
                                                                                          std::string_view bytes) {
    return folder_.store(name, bytes);
}

std::optional<std::string> FsFontRepository::read_file(const std::string& name) { return folder_.read(name); }

std::shared_ptr<const app::OpenedFile> FsFontRepository::open_file(const std::string& name) {
    return folder_.open(name);
}

void FsFontRepository::remove_file(const std::string& name) { folder_.remove(name); }

}  // namespace orvane::infra::appearance
