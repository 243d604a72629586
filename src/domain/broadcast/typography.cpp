/*
 * Brings the verse shrink limit into range, testing for finiteness first because std::clamp
 * returns NaN unchanged.
 */
#include "domain/broadcast/typography.hpp"

#include <algorithm>
#include <cmath>

namespace orvane::domain::broadcast {

double normalize_min_font_percent(double value) {
    if (!std::isfinite(value)) return 70.0;
    return std::clamp(value, 30.0, 100.0);
}

}  // namespace orvane::domain::broadcast
