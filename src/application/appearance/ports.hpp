#pragma once
// What the background and font libraries need of storage and of the font parser.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "application/shared/expected.hpp"
#include "application/shared/opened_file.hpp"
#include "domain/appearance/appearance_error.hpp"
#include "domain/appearance/background.hpp"
#include "domain/appearance/font.hpp"

namespace orvane::app::appearance {

using domain::appearance::AppearanceError;
using domain::appearance::Background;
using domain::appearance::FontFace;

// Stored files are named by the services; a name that is not one plain file name is treated
// as a file that does not exist.
class BackgroundRepository {
public:
    virtual ~BackgroundRepository() = default;
    // The built-ins, in display order.
    virtual std::vector<Background> defaults() = 0;
    // The built-ins followed by the stored uploaded entries.
    virtual std::vector<Background> load() = 0;
    // Writes the index of uploaded entries; a failure leaves the previous index and is silent.
    virtual void save_custom(const std::vector<Background>& custom) = 0;
    // Puts the file in place whole, or fails with a Storage error and leaves no file.
    virtual Expected<Done, AppearanceError> store_file(const std::string& name, std::string_view bytes) = 0;
    // Null when the file cannot be opened.
    virtual std::shared_ptr<const OpenedFile> open_file(const std::string& name) = 0;
    virtual void remove_file(const std::string& name) = 0;
};

class FontRepository {
public:
    virtual ~FontRepository() = default;
    virtual std::vector<FontFace> load() = 0;
    virtual void save_custom(const std::vector<FontFace>& fonts) = 0;
    virtual Expected<Done, AppearanceError> store_file(const std::string& name, std::string_view bytes) = 0;
    virtual std::optional<std::string> read_file(const std::string& name) = 0;
    virtual std::shared_ptr<const OpenedFile> open_file(const std::string& name) = 0;
    virtual void remove_file(const std::string& name) = 0;
};

// The family name found in a font file's name table; none when the data is not a font the
// parser reads, or is WOFF2, which is never parsed.
class FontNameReader {
public:
    virtual ~FontNameReader() = default;
    virtual std::optional<std::string> read_family_name(std::string_view bytes) = 0;
};

}  // namespace orvane::app::appearance
