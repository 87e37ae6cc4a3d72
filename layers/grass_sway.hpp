// Wind in the grass: five faint golden pools drifting right through the middle of the grass,
// faster and brighter in gusts, and the foreground band below the shear line redrawn in 6-row
// strips moved sideways by a wave that runs down it.
#pragma once

#include <array>

#include "platform/image.hpp"
#include "platform/screen.hpp"

namespace morrowfen {

class GrassSway {
  public:
    static constexpr int STRIP = 6;

    GrassSway(int w, int h, const Image& canvas, int margin);

    // The gust, 0.45 to 1.0 on a 13 s cycle.
    static double gust(double t);
    // The row where the shear begins.
    static int shear_line(int h);
    // The sideways offset of the strip whose top row is y, for a screen h rows high.
    static int strip_offset(int h, int y, double t);

    void step(Screen& screen, double t, double dt);

    const AlphaSprite& pool() const { return pool_; }
    const std::array<double, 5>& pool_x() const { return pool_x_; }
    const std::array<double, 5>& pool_y() const { return pool_y_; }
    const std::array<double, 5>& pool_v() const { return pool_v_; }

  private:
    int w_, h_;
    const Image& canvas_;
    int margin_;
    AlphaSprite pool_;
    std::array<double, 5> pool_x_, pool_y_, pool_v_;
};

}  // namespace morrowfen
