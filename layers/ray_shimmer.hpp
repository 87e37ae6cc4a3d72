// Breathing light: five god-ray shafts in the upper half and three lit pools just below the
// middle, fixed in place, each brightening and dimming on its own slow curve of two sines.
#pragma once

#include <array>
#include <memory>

#include "platform/image.hpp"
#include "platform/screen.hpp"
#include "scene/layout.hpp"

namespace morrowfen {

// Equal lights share one sprite.
struct BreathingLight {
    std::shared_ptr<const AlphaSprite> spr;
    double nx;
    double period;
    double phase;
    int peak;
};

class RayShimmer {
  public:
    static constexpr std::array<double, 5> SHAFT_X = layout::SHAFT_X;
    static constexpr std::array<double, 5> PERIODS{13.7, 9.3, 17.9, 11.3, 21.4};
    static constexpr std::array<double, 5> PHASES{0.0, 1.7, 3.4, 5.1, 2.6};
    static constexpr std::array<int, 5> PEAKS{26, 34, 38, 30, 23};

    // Where and how strongly one light is drawn in a frame.
    struct Placement {
        int x, y, opacity;
        bool operator==(const Placement&) const = default;
    };

    RayShimmer(int w, int h);

    static double level(double t, double period, double phase);
    // The five shafts, then the three lit pools, for scene time t.
    std::array<Placement, 8> placements(double t) const;
    void step(Screen& screen, double t) const;

    const std::array<BreathingLight, 5>& shafts() const { return shafts_; }
    const std::array<BreathingLight, 3>& pools() const { return pools_; }

  private:
    int w_, h_;
    std::array<BreathingLight, 5> shafts_;
    std::array<BreathingLight, 3> pools_;
};

}  // namespace morrowfen
