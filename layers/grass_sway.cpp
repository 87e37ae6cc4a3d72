// Wind in the grass. The pools' horizontal positions are the only state carried from frame
// to frame; the shear depends on t and the screen size alone.
#include "layers/grass_sway.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "scene/layout.hpp"
#include "scene/soft_disc.hpp"

namespace morrowfen {

namespace {

constexpr double pi = std::numbers::pi;
constexpr int DISC_RADIUS = 160;
constexpr Rgb DISC_COLOR{255, 226, 160};
constexpr int DISC_PEAK = 40;
constexpr unsigned SEED = 641;
constexpr double WRAP_AT = 1.35;
constexpr double WRAP_TO = -0.35;
constexpr double WAVELENGTH = 110;
constexpr double WAVE_PERIOD = 5.5;
constexpr double GUST_PERIOD = 13;

// mt19937_64's output sequence is fixed by the C++ standard; the standard library's
// distributions are not, so the top 53 bits become a double in [0, 1) here.
class Uniform {
  public:
    explicit Uniform(unsigned seed) : engine_(seed) {}
    double operator()(double a, double b) {
        const double u = double(engine_() >> 11) * 0x1p-53;
        return a + (b - a) * u;
    }

  private:
    std::mt19937_64 engine_;
};

}  // namespace

GrassSway::GrassSway(int w, int h, const Image& canvas, int margin)
    : w_(w), h_(h), canvas_(canvas), margin_(margin) {
    pool_ = AlphaSprite(
        scale(soft_disc(DISC_RADIUS, DISC_COLOR, DISC_PEAK), int(0.42 * w), int(0.3 * h)));
    Uniform draw(SEED);
    for (double& x : pool_x_) x = draw(-0.2, 1.2);
    for (double& y : pool_y_) y = draw(layout::GLOW_TOP, layout::GLOW_BOTTOM);
    for (double& v : pool_v_) v = draw(14, 30);
}

double GrassSway::gust(double t) {
    return 0.45 + 0.55 * (0.5 + 0.5 * std::sin(2 * pi * t / GUST_PERIOD + 1));
}

int GrassSway::shear_line(int h) {
    return int(layout::SHEAR * h);
}

int GrassSway::strip_offset(int h, int y, double t) {
    const int y0 = shear_line(h);
    const double amp = 3.2 * (0.5 + 0.5 * gust(t));
    const double depth = double(y - y0) / std::max(1, h - y0);
    // nearbyint rounds halves to even in the default rounding mode; std::round would not.
    return int(std::nearbyint(amp * depth *
                              std::sin(2 * pi * (y / WAVELENGTH) - 2 * pi * t / WAVE_PERIOD)));
}

void GrassSway::step(Screen& screen, double t, double dt) {
    const double g = gust(t);
    const int opacity = int(13 * g);
    const double pw = pool_.width(), ph = pool_.height();
    for (std::size_t i = 0; i < pool_x_.size(); ++i) {
        pool_x_[i] += pool_v_[i] * g * dt / w_;
        if (pool_x_[i] > WRAP_AT) pool_x_[i] = WRAP_TO;
        screen.draw(pool_, int(pool_x_[i] * w_ - pw / 2), int(pool_y_[i] * h_ - ph / 2), opacity);
    }
    for (int y = shear_line(h_); y < h_; y += STRIP)
        screen.copy(canvas_, {margin_, y + margin_, w_, STRIP}, strip_offset(h_, y, t), y);
}

}  // namespace morrowfen
