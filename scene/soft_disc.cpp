// Builds the soft disc by filling concentric discs from the outside in, each value written
// unblended so that every pixel keeps the alpha of the smallest disc covering it.
#include "scene/soft_disc.hpp"

#include <algorithm>
#include <cmath>

namespace morrowfen {

namespace {
constexpr int STEPS = 28;
}

Image soft_disc(int radius, Rgb color, int peak_alpha) {
    Image sprite(2 * radius, 2 * radius, true, 0);
    for (int i = STEPS; i >= 1; --i) {
        const int rho = std::max(1, int(double(radius * i) / STEPS));
        const int alpha =
            std::min(255, int(peak_alpha * std::pow(1.0 - double(i) / STEPS, 1.6)) + 2);
        fill_disc(sprite, radius, radius, rho,
                  {std::uint8_t(color.r), std::uint8_t(color.g), std::uint8_t(color.b),
                   std::uint8_t(alpha)});
    }
    return sprite;
}

}  // namespace morrowfen
