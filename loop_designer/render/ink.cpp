#include "render/ink.h"

namespace loop_render {

namespace {

using loop_runtime::rgb;

// Near black and near white, with room for the greys of a dark theme.
bool dark(rgb c) {
    return c.r <= 0.15 && c.g <= 0.15 && c.b <= 0.15;
}
bool light(rgb c) {
    return c.r >= 0.85 && c.g >= 0.85 && c.b >= 0.85;
}

} // namespace

rgb ink_colour(rgb c, ink mode, part p) {
    if (mode == ink::screen)
        return c;
    const bool grey_only = mode == ink::black_and_white_print;
    if (p == part::background) {
        if (dark(c))
            return loop_runtime::colours::white;
        if (!grey_only)
            return c;
        double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
        return {y, y, y};
    }
    // Black and white paper has only black ink for lines and letters.
    if (grey_only)
        return loop_runtime::colours::black;
    return light(c) ? loop_runtime::colours::black : c;
}

rgb mix(rgb a, rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

} // namespace loop_render
