// Where the lights and the wind land on the screen, in fractions of its width and height: the
// painting is composed around these places and the layers draw at them.
#pragma once

#include <array>

namespace morrowfen::layout {

// The five shafts: centred at these fractions of the width, each a sprite SHAFT_W wide and
// SHAFT_H tall whose top lies SHAFT_TOP above the screen, so that they fall to 0.5 H.
inline constexpr std::array<double, 5> SHAFT_X{0.2, 0.33, 0.45, 0.58, 0.71};
inline constexpr double SHAFT_W = 0.15;
inline constexpr double SHAFT_H = 0.6;
inline constexpr double SHAFT_TOP = -0.1;

// The three lit pools on the sunlit ground below the break.
inline constexpr std::array<double, 3> POOL_X{0.3, 0.55, 0.78};
inline constexpr double POOL_W = 0.34;
inline constexpr double POOL_H = 0.13;
inline constexpr double POOL_TOP = 0.545;

// The band in which the drifting glows are centred.
inline constexpr double GLOW_TOP = 0.6;
inline constexpr double GLOW_BOTTOM = 0.8;

// The row from which the foreground grass sways.
inline constexpr double SHEAR = 0.84;

}  // namespace morrowfen::layout
