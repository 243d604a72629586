#pragma once
// The text style of one kind of slide. Values are kept as given; layout applies its own clamps
// when it reads them, so out-of-range values are legal here.
#include <string>

namespace orvane::domain::broadcast {

struct Typography {
    std::string font_family = "Oswald";
    double size_percent = 100.0;
    bool bold = true;
    bool uppercase = false;
    double line_height = 1.35;
    double line_gap_pt = 0.0;
    bool fill_width = true;

    // Floats compare numerically, so a NaN field never compares equal.
    bool operator==(const Typography&) const = default;
};

// Smallest font size, in percent of normal, to which verse text may shrink before it is split:
// 70 for a value that is not finite, otherwise clamped to 30..100.
double normalize_min_font_percent(double value);

}  // namespace orvane::domain::broadcast
