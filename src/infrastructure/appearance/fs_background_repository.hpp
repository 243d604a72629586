#pragma once
// The background library on disk: uploaded files in "backgrounds" of the data directory and
// their index "custom_backgrounds.json" in that folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/appearance/ports.hpp"
#include "infrastructure/appearance/asset_folder.hpp"

namespace orvane::infra::appearance {

inline constexpr const char* kBackgroundsFolder = "backgrounds";
inline constexpr const char* kBackgroundsIndex = "custom_backgrounds.json";

// The uploaded entries of an index text, in file order, as they are written; none when the
// text does not read.
std::optional<std::vector<domain::appearance::Background>> parse_background_index(std::string_view text);
std::string background_index_text(const std::vector<domain::appearance::Background>& custom);

class FsBackgroundRepository final : public app::appearance::BackgroundRepository {
public:
    explicit FsBackgroundRepository(const std::filesystem::path& data_dir);

    std::vector<domain::appearance::Background> defaults() override;
    // An index that is missing or does not read gives the built-ins alone; entries whose id is
    // already listed are skipped.
    std::vector<domain::appearance::Background> load() override;
    void save_custom(const std::vector<domain::appearance::Background>& custom) override;
    app::Expected<app::Done, domain::appearance::AppearanceError> store_file(const std::string& name,
                                                                              std::string_view bytes) override;
    std::shared_ptr<const app::OpenedFile> open_file(const std::string& name) override;
    void remove_file(const std::string& name) override;

private:
    AssetFolder folder_;
};

}  // namespace orvane::infra::appearance
