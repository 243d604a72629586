#pragma once
// The font library on disk: uploaded font files in "fonts" of the data directory and their
// index "custom_fonts.json" in that folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/appearance/ports.hpp"
#include "infrastructure/appearance/asset_folder.hpp"

namespace orvane::infra::appearance {

inline constexpr const char* kFontsFolder = "fonts";
inline constexpr const char* kFontsIndex = "custom_fonts.json";

// The fonts of an index text, in file order; none when the text does not read.
std::optional<std::vector<domain::appearance::FontFace>> parse_font_index(std::string_view text);
std::string font_index_text(const std::vector<domain::appearance::FontFace>& fonts);

class FsFontRepository final : public app::appearance::FontRepository {
public:
    explicit FsFontRepository(const std::filesystem::path& data_dir);

    // An index that is missing or does not read gives no fonts.
    std::vector<domain::appearance::FontFace> load() override;
    void save_custom(const std::vector<domain::appearance::FontFace>& fonts) override;
    app::Expected<app::Done, domain::appearance::AppearanceError> store_file(const std::string& name,
                                                                              std::string_view bytes) override;
    std::optional<std::string> read_file(const std::string& name) override;
    std::shared_ptr<const app::OpenedFile> open_file(const std::string& name) override;
    void remove_file(const std::string& name) override;

private:
    AssetFolder folder_;
};

}  // namespace orvane::infra::appearance
