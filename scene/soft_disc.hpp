// The round sprite of one colour, its alpha rising over 28 rings toward the centre, from
// which every light in the scene is scaled.
#pragma once

#include "platform/image.hpp"

namespace morrowfen {

struct Rgb {
    int r, g, b;
};

// A 2 * radius square sprite: rings of `color` with alpha 2 at the rim up to
// truncated(peak_alpha * (1 - 1/28)^1.6) + 2 at the centre; transparent corners.
Image soft_disc(int radius, Rgb color, int peak_alpha);

}  // namespace morrowfen
